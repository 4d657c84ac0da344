/*
 * Builds a target record from a source by a correspondence list: each line's format runs locally
 * on the source and every output line becomes a field of that line's tag, appended to the target.
 * A tag-0 line whose output is "*" then copies the source fields no line names.
 * ReadCorrespondenceLines produces the list from text lines "tag middle format".
 */
#include "entry/RecordConversion.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"

#include <set>

namespace {

void runConversionFormat(const TStringList &source, const std::string &database,
                         const std::string &format, TStringList &lines) {
    // Clearing first keeps one format's output from piling onto the previous one's.
    lines.Clear();
    FormatRecordLocal(source, database, format, lines);
}

} // namespace

int ConvertRecordByTable(const TStringList &source, TStringList &target,
                         const TStringList &correspondence, const std::string &database) {
    std::set<int> named;
    // Every object goes in, 0 and negatives too, so a source field with such a tag is never copied
    // by the default line.
    for (int i = 0; i < correspondence.Count(); ++i)
        named.insert(correspondence.Objects(i));

    TStringList lines;
    for (int i = 0; i < correspondence.Count(); ++i) {
        const int tag = correspondence.Objects(i);
        if (tag < 1)
            continue;
        runConversionFormat(source, database, correspondence[i], lines);
        for (int k = 0; k < lines.Count(); ++k)
            AddField(target, tag, -1, lines[k]);
    }

    // Only the first tag-0 line counts; the main loop skips it and any other with tag below 1.
    const int defaultLine = correspondence.IndexOfObject(0);
    lines.Clear();
    if (defaultLine >= 0)
        runConversionFormat(source, database, correspondence[defaultLine], lines);
    // The output must be exactly the one line "*"; anything else, or no tag-0 line, copies
    // nothing.
    if (lines.Count() == 1 && lines[0] == "*") {
        for (int n = 1; n <= GetFieldCount(source); ++n) {
            const int tag = GetFieldTag(source, n);
            if (named.count(tag) == 0)
                AddField(target, tag, -1, GetFieldValue(source, n, ""));
        }
    }
    return 0;
}

void ReadCorrespondenceLines(const TStringList &lines, TStringList &correspondence) {
    correspondence.Clear();
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string &line = lines[i];
        // E.g. "200 x v200" gives tag "200" and format "v200"; "200 v200" has no second blank and
        // gets an empty format; a line with no blank is all tag text.
        const std::size_t first = line.find(' ');
        const std::string tagText = line.substr(0, first);
        std::string format;
        if (first != std::string::npos) {
            const std::size_t second = line.find(' ', first + 1);
            if (second != std::string::npos)
                format = line.substr(second + 1);
        }
        correspondence.AddObject(format, StrToIntOrZero(tagText));
    }
}
