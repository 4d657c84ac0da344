/*
 * Turns the first page of a pane's worksheet into rows over a record and writes edited rows back.
 * OnePageRows walks the page's ten-entry blocks and makes one row per shown occurrence, carrying
 * the tag and whether it is repeatable. StoreOnePageRows regroups the rows by tag and lays the
 * non-empty values over the occurrences those rows showed, inserting or deleting the difference.
 * StoredRowOccurrence predicts which occurrence a row becomes after that store. StoreTableRows
 * instead clears a tag and writes a table's cells afresh.
 */
#include "entry/OnePageWorksheet.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

#include <algorithm>

namespace {

// Each pass finds the first occurrence still there and empties it; the loop ends only because
// emptying a field with SetFieldValue removes it, so occurrence 1 is always the next one left.
void deleteTag(TStringList &record, int tag) {
    for (int n = FindFieldOccurrence(record, tag, 1); n >= 1;
         n = FindFieldOccurrence(record, tag, 1))
        SetFieldValue(record, n, std::string());
}

} // namespace

std::string WorksheetLineEntry(const TStringList &worksheet, int line, int entry) {
    const int at = line + entry;
    return at >= 0 && at < worksheet.Count() ? worksheet[at] : std::string();
}

std::vector<TOnePageRow> OnePageRows(const TStringList &worksheet, const TStringList &record) {
    std::vector<TOnePageRow> rows;
    if (worksheet.IsEmpty())
        return rows;
    const int lines = StrToIntOrZero(worksheet[0]);
    // The count line's object holds the index where the first block starts.
    const int start = worksheet.Objects(0);
    for (int k = 0; k < lines; ++k) {
        // Block k starts ten lines after block k-1, e.g. start 1 and k 2 give 21; a block whose
        // last entry would lie past the list ends the page, so later blocks are not read either.
        const int line = start + 10 * k;
        if (line + 9 >= worksheet.Count())
            break;
        const int tag = StrToIntOrZero(WorksheetLineEntry(worksheet, line, 0));
        const bool repeatable = StrToIntOrZero(WorksheetLineEntry(worksheet, line, 2)) != 0;
        // A repeatable field with no occurrences still gets one row to type into; a non-repeatable
        // one gets a single row for occurrence 1, whatever the record holds.
        const int count = repeatable ? std::max(1, CountFieldOccurrences(record, tag)) : 1;
        const std::string defaultValue = AnsiToUtf8Text(WorksheetLineEntry(worksheet, line, 8));
        for (int occurrence = 1; occurrence <= count; ++occurrence) {
            TOnePageRow row;
            if (occurrence == 1)
                row.Name = WorksheetLineEntry(worksheet, line, 1);
            row.Occurrence = repeatable ? occurrence : 0;
            const std::string text =
                GetFieldValue(record, FindFieldOccurrence(record, tag, occurrence), "");
            // The default is 8-bit and converted to UTF-8 to match the record's text; an
            // occurrence with text hides it.
            row.Value = text.empty() ? defaultValue : text;
            row.Line = line;
            row.Tag = tag;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void StoreOnePageRows(TStringList &record, const std::vector<TOnePageRow> &rows) {
    // Tags are handled in the order their first row appears; rows with a tag below 1 are skipped.
    std::vector<int> tags;
    for (const TOnePageRow &row : rows)
        if (row.Tag >= 1 && std::find(tags.begin(), tags.end(), row.Tag) == tags.end())
            tags.push_back(row.Tag);
    for (const int tag : tags) {
        std::vector<std::string> values;
        int tagRows = 0;
        bool repeatable = false;
        for (const TOnePageRow &row : rows) {
            if (row.Tag != tag)
                continue;
            ++tagRows;
            // Any row with a non-zero Occurrence marks the tag repeatable, as OnePageRows sets it.
            repeatable = repeatable || row.Occurrence > 0;
            if (!row.Value.empty())
                values.push_back(row.Value);
        }
        if (values.empty())
            continue;
        // The occurrences the rows showed: all of a repeatable field, the
        // first of one that is not. The others are no row's and stay as they are.
        const int count = CountFieldOccurrences(record, tag);
        // For a non-repeatable tag only as many occurrences as it has rows count as shown, e.g. 3
        // occurrences and 1 row give 1.
        const int shown = repeatable ? count : std::min(count, tagRows);
        std::vector<int> places;
        for (int k = 1; k <= shown; ++k)
            places.push_back(FindFieldOccurrence(record, tag, k));
        // E.g. 2 values over 3 places replace the first two and delete the third; 4 values over 2
        // places replace both and add two. Inserts and deletes never both happen for one tag, so
        // the places stay valid.
        const std::size_t kept = std::min(values.size(), places.size());
        for (std::size_t i = 0; i < kept; ++i)
            ReplaceFieldValue(record, places[i], values[i]);
        // More rows than occurrences: the new ones follow the last shown, or
        // end the record when the field had none. Fewer: the occurrences of
        // emptied rows go, from the last so that the places stay true.
        int at = places.empty() ? -1 : places.back() + 1;
        for (std::size_t i = kept; i < values.size(); ++i) {
            AddField(record, tag, at, values[i]);
            if (at > 0)
                ++at;
        }
        for (std::size_t i = places.size(); i-- > kept;)
            SetFieldValue(record, places[i], std::string());
    }
}

int StoredRowOccurrence(const std::vector<TOnePageRow> &rows, std::size_t index) {
    if (index >= rows.size())
        return 0;
    // Only rows of the same tag count: place is the row's index among them, filled and
    // filledBefore the non-empty ones overall and before it.
    const int tag = rows[index].Tag;
    int place = 0, filled = 0, filledBefore = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].Tag != tag)
            continue;
        const bool full = !rows[r].Value.empty();
        filled += full;
        if (r < index) {
            ++place;
            filledBefore += full;
        }
    }
    if (filled == 0)
        return place + 1;
    // E.g. values "x", "", "y": row 0 gives 1, row 2 gives 2, the empty row 1 gives 3, past the
    // two stored ones; all empty, row 1 gives 2.
    return rows[index].Value.empty() ? filled + 1 : filledBefore + 1;
}

void StoreTableRows(TStringList &record, int tag, const std::vector<std::string> &fields) {
    // Every occurrence goes first, so a table with fewer rows than before leaves none of the old
    // ones.
    deleteTag(record, tag);
    for (std::size_t n = 0; n < fields.size(); ++n)
        if (!fields[n].empty())
            AddField(record, tag, static_cast<int>(n) + 1, fields[n]);
}
