/*
 * Holds the record rules shared by the subfield editor and the table input. One occurrence is
 * written back through the record-list calls, and a row default comes from running a format on the
 * record. The inline prompt rectangles are plain arithmetic on the cell and the client sizes.
 */
#include "worksheet/SubfieldEditing.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"

#include <algorithm>

namespace {

std::string firstLine(const TStringList &lines) {
    if (lines.Count() == 0)
        return {};
    std::string line = DecodeLineBreaks(lines[0]);
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

} // namespace

void StoreFieldOccurrence(TStringList &record, int fieldTag, int occurrence,
                          const std::string &text) {
    const int n = FindFieldOccurrence(record, fieldTag, occurrence);
    const int count = CountFieldOccurrences(record, fieldTag);
    if (n > 0) {
        if (text.empty() && count < 2)
            SetFieldValue(record, n, text);
        else
            ReplaceFieldValue(record, n, text);
    } else if (!text.empty() || count > 0) {
        AddField(record, fieldTag, -1, text);
    }
}

std::string LibrarySubfieldDefault(const TStringList &record, const std::string &database,
                                   const std::string &defaultText) {
    if (defaultText.empty())
        return {};
    TStringList lines;
    const int result = defaultText[0] == '@'
                           ? FormatRecordByFile(record, database, defaultText.substr(1), lines)
                           : FormatRecordLocal(record, database, defaultText, lines);
    if (result != 0)
        return AnsiToUtf8Text(defaultText);
    return firstLine(lines);
}

QRect SubfieldPromptGeometry(const QRect &cell, int gridClientWidth, int formClientHeight,
                             int choiceWindowWidth) {
    const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    int left = 0, width = 0;
    // Example: a 100-wide cell in a 600-wide grid gets a 245-wide panel at left 355, flush with
    // the grid's right edge; a grid 244 wide or narrower gives the whole width at left 0.
    if (w < 246) {
        if (gridClientWidth > 244) {
            width = 245;
            left = gridClientWidth - 245;
        } else {
            width = gridClientWidth;
        }
    } else {
        left = x;
        width = std::min(w, choiceWindowWidth - 16);
    }
    int top = 0, height = 0;
    // The panel goes above when less room is left below than above, e.g. y 400, height 20 in a
    // 500-high form: 80 below against 400 above, so top 237, height 163.
    if (formClientHeight - y - h < y) {
        height = y > 162 ? 163 : y;
        top = y - height;
    } else {
        top = y + h;
        height = top + 163 < formClientHeight ? 163 : formClientHeight - top;
    }
    return QRect(left, top, width, height);
}

QRect TablePromptGeometry(const QRect &cell, int formClientWidth, int formClientHeight) {
    const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    int left = 0, width = 0;
    // Room right of the cell's left edge is weighed against room up to its right edge; e.g. x 400,
    // width 100, form 600 wide: 200 against 500, so the 275-wide panel ends at the cell's right
    // edge, left 225.
    if (formClientWidth - x < x + w) {
        width = x + w < 276 ? x + w : 275;
        left = x + w - width;
    } else {
        left = x;
        width = x + 275 < formClientWidth ? 275 : formClientWidth - x;
    }
    int top = 0, height = 0;
    if (formClientHeight - y - h < y) {
        height = y > 162 ? 163 : y;
        top = y - height;
    } else {
        top = y + h;
        height = y + h + 163 < formClientHeight ? 163 : formClientHeight - y - h;
    }
    return QRect(left, top, width, height);
}
