/*
 * Collects the parameter line of every radio-choice block and fetches all the named menu files in
 * one request. It then writes each file's text over its parameter line, matching the two through
 * the file cache key.
 */
#include "entry/FileRefLines.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "server/ServerFiles.h"

#include <map>
#include <vector>

namespace {

// Offsets inside a block of ten lines: the mode is at 4 and the parameter at 5; mode 7 marks a
// radio choice.
constexpr int kLineEntries = 10;
constexpr int kModeEntry = 4;
constexpr int kParameterEntry = 5;
constexpr int kRadioChoiceMode = 7;

} // namespace

void ResolveFileRefLinesMy(const std::string &database, TStringList &lines, int first) {
    std::vector<std::pair<int, std::string>> blocks; // parameter line, cache key
    TStringList references;
    for (int block = std::max(first, 0); block + kModeEntry < lines.Count();
         block += kLineEntries) {
        int mode = 0;
        // A mode entry that is not a number skips the block, as any other mode does.
        if (!tryStrToInt(lines[block + kModeEntry], mode) || mode != kRadioChoiceMode)
            continue;
        const std::string reference =
            MenuFileReference(database, lines[block + kParameterEntry]).Reference();
        blocks.emplace_back(block + kParameterEntry, TServerFileCache::Key(reference));
        references.Append(reference);
    }
    if (blocks.empty())
        return;
    TStringList texts;
    GetServerTextFiles(references, texts);
    std::map<std::string, std::string> byKey;
    for (int i = 0; i < references.Count(); ++i)
        byKey[TServerFileCache::Key(references[i])] = texts[i];
    for (const auto &[line, key] : blocks) {
        const auto found = byKey.find(key);
        lines.Put(line, found == byKey.end() ? std::string() : found->second);
    }
}
