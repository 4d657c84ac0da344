// Tree-menu files from the server: the first line of the input is a value
// delimiter, the rest the file. The nodes read form a tree (every parent comes
// before its children, one level up) and each node's value is taken.
#include "common/MenuFiles.h"
#include "common/StringList.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view delimiter = input.substr(0, split);
    TStringList lines;
    lines.SetText(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    std::vector<TTreeMenuNode> nodes;
    std::string error;
    const bool whole = ParseTreeMenu(lines, nodes, error);
    FuzzCheck(whole == error.empty());
    FuzzCheck(static_cast<int>(nodes.size()) <= lines.Count());
    FuzzCheck(!whole || static_cast<int>(nodes.size()) == lines.Count());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TTreeMenuNode &node = nodes[i];
        FuzzCheck(node.parent < static_cast<int>(i));
        if (node.parent < 0)
            FuzzCheck(node.level == 0);
        else
            FuzzCheck(node.level == nodes[static_cast<std::size_t>(node.parent)].level + 1);
        TreeMenuNodeValue(node.text, delimiter);
    }
    return 0;
}
