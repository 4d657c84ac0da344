// Menu files (".mnu") from the server: the first line of the input is a code,
// the rest the file. Every reader cuts the file to pairs, the code is sought
// and each writer adds the pair by its own rule; the menu name rules read the
// code as a menu name.
#include "common/MenuFiles.h"
#include "common/StringList.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find('\n');
    const std::string code(input.substr(0, split));
    TStringList lines;
    lines.SetText(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    for (const TMenuEnd end : {TMenuEnd::EndLine, TMenuEnd::EndLineOrEofMark,
                               TMenuEnd::CodeLineMarker, TMenuEnd::CodeLineStar}) {
        const TStringList cut = MenuLinesBeforeEnd(lines, end);
        const TStringList pairs = MenuPairs(lines, end);
        FuzzCheck(cut.Count() <= lines.Count() && pairs.Count() % 2 == 0 &&
              pairs.Count() <= cut.Count());
    }
    const TStringList reference = ReferenceMenuPairs(lines);
    FuzzCheck(reference.Count() % 2 == 0);
    const TStringList rewritten = ReferenceMenuLines(reference);
    FuzzCheck(rewritten.Count() % 2 == 0);
    const int found = FindMenuCode(lines, code);
    FuzzCheck(found < 0 || (found % 2 == 0 && found < lines.Count()));
    FindMenuCode(lines, code, true);

    TStringList keepingEnd = lines, importList = lines, withEndLine = lines;
    AddMenuPairKeepingEnd(keepingEnd, code, "text");
    AddMenuPairToImportList(importList, code, "text");
    if (AddMenuPairWithEndLine(withEndLine, code, "text") == TMenuAddResult::Extended)
        FuzzCheck(withEndLine[withEndLine.Count() - 1] == kMenuEndLine);

    MenuFileReference("VUZ", code).Reference();
    MenuFileName(code);
    return 0;
}
