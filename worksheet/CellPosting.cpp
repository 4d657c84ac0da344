/*
 * Writes an edited cell's text into the record as a numbered occurrence of a tag, runs
 * format-based checks on a field value or on the whole record, and fills a new record's fields
 * from the worksheet's defaults. Both checks format the working record with FormatRecordLocal.
 * EvaluateCheckOutput turns the output lines into a verdict, and reportVerdict shows it and
 * decides whether to accept. The defaults walk the worksheet's line blocks through forEachDefault
 * and append fields with AddField.
 */
#include "worksheet/CellPosting.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "server/ServerFiles.h"
#include "worksheet/TextHelpers.h"
#include "worksheet/WorksheetFile.h"

void WriteOccurrence(TStringList &record, int tag, int k, const std::string &text) {
    // The count decides between the single-occurrence and the several-occurrence way of writing an
    // existing occurrence.
    const int count = CountFieldOccurrences(record, tag);
    const int field = FindFieldOccurrence(record, tag, k);
    if (field < 0) {
        // An absent occurrence with empty text is still appended when the tag has other
        // occurrences: k 3 of a tag with 2 occurrences gets an empty field, but a tag with none
        // gets nothing.
        if (!text.empty() || count > 0)
            AddField(record, tag, -1, text);
    } else if (count == 1) {
        SetFieldValue(record, field, text);
    } else {
        ReplaceFieldValue(record, field, text);
    }
}

void InsertEmptyOccurrence(TStringList &record, int tag, int k) {
    // When k does not exist, FindFieldOccurrence gives a negative position, which AddField takes
    // the same way as the -1 used for appending.
    AddField(record, tag, FindFieldOccurrence(record, tag, k), std::string());
}

TCheckVerdict EvaluateCheckOutput(const TStringList &output, const QString &joiner) {
    TCheckVerdict verdict;
    for (const auto &item : output) {
        const std::string &line = item.text;
        // Empty lines and '0' lines add nothing to the message.
        if (line.empty() || line[0] == '0')
            continue;
        // Once a '1' line is seen the status stays '1'; otherwise the latest non-zero first
        // character wins. For the lines "2w", "1e", "3x" the status becomes '2', then '1', then
        // stays '1'.
        if (verdict.Status != '1')
            verdict.Status = line[0];
        // The joiner also comes before the first part, so the message begins with it.
        verdict.Message += joiner + QString::fromStdString(line.substr(1));
    }
    return verdict;
}

std::string RunBuiltinCheck(const std::string &, const std::string &) {
    // Returns "0" whatever its arguments, so the "!" branch of ValidateFieldValue always accepts.
    return "0";
}

namespace {

// Shows the verdict's message; false for an error.
bool reportVerdict(const TCheckVerdict &verdict, int caption) {
    // '0' means every output line passed, so nothing is shown.
    if (verdict.Status == '0')
        return true;
    msgbox::show(
        {MessageCaption(caption, false), verdict.Message, msgbox::Warning, msgbox::Ok, msgbox::Ok});
    // Any status other than '1' is a warning: it is shown and accepted. Only '1' adds message 640
    // and refuses.
    if (verdict.Status != '1')
        return true;
    msgbox::show({MessageCaption(138, false), MessageTable().Message(640), msgbox::Warning,
                  msgbox::Ok, msgbox::Ok});
    return false;
}

std::string formatFileText(const std::string &database, const std::string &name) {
    TStringList lines;
    GetServerTextFile("10", database, name, lines);
    StripFormatComments(lines);
    // The lines are joined with no separator, so a format spread over several lines becomes one
    // string.
    return lines.Join("");
}

} // namespace

bool ValidateFieldValue(const std::string &control, const QString &cellText, TStringList &record,
                        const std::string &database) {
    if (control.empty())
        return true;
    // Only this branch uses cellText. The format branches below format the record itself, so they
    // see the value only as it stands in the record.
    if (control[0] == '!')
        return RunBuiltinCheck(WideToAnsi(cellText), control.substr(1)) == "0";
    const std::string format =
        control[0] == '@'
            ? formatFileText(database, WithFileExtension(control.substr(1), ".pft", ".PFT"))
            : control;
    TStringList output;
    FormatRecordLocal(record, database, format, output);
    return reportVerdict(EvaluateCheckOutput(output, QStringLiteral("\r\n")), 295);
}

bool RunRecordCheck(const std::string &name, TStringList &record, const std::string &database) {
    if (name.empty())
        return true;
    const std::string format = formatFileText(database, WithFileExtension(name, ".pft", ".PFT"));
    if (format.empty())
        return true;
    TStringList output;
    FormatRecordLocal(record, database, format, output);
    return reportVerdict(EvaluateCheckOutput(output, QStringLiteral(" ")), 296);
}

namespace {
template <typename F> void forEachDefault(const TWorksheet &worksheet, F &&f) {
    // Each worksheet line is a block of 10 entries starting after PageCount, and only whole blocks
    // up to end are visited. With PageCount 2 and end 33 the blocks start at 3, 13 and 23, since
    // 33 + 10 exceeds 33.
    const int end = worksheet.Lines.Objects(worksheet.PageCount());
    for (int line = worksheet.PageCount() + 1; line + 10 <= end; line += 10)
        if (!worksheet.Entry(line, 8).empty())
            f(worksheet.Tag(line), worksheet.Entry(line, 8));
}

void addPieces(TStringList &record, int tag, const std::string &def) {
    TStringList pieces;
    // "a%b" gives the two pieces "a" and "b", each converted and appended as its own field.
    pieces.SetDelimited(def, '%');
    for (const auto &piece : pieces)
        AddField(record, tag, -1, AnsiToUtf8Text(piece.text));
}
} // namespace

void AddLiteralDefaults(const TWorksheet &worksheet, TStringList &record) {
    forEachDefault(worksheet,
                   [&](int tag, const std::string &def) { addPieces(record, tag, def); });
}

void ApplyDefaultValues(const TWorksheet &worksheet, TStringList &record,
                        const std::string &database) {
    forEachDefault(worksheet, [&](int tag, const std::string &def) {
        TStringList output;
        // The format runs before the tag's old occurrences are removed, so it still sees them.
        const int result = def[0] == '@'
                               ? FormatRecordByFile(record, database, def.substr(1), output)
                               : FormatRecordLocal(record, database, def, output);
        // Occurrence 1 is searched again after each deletion until none is left, which removes
        // every occurrence of the tag. The deleted line lies 3 past the field's position.
        for (int f = FindFieldOccurrence(record, tag, 1); f > 0;
             f = FindFieldOccurrence(record, tag, 1))
            record.Delete(f + 3);
        // On success each output line becomes one field, and empty output leaves the tag with no
        // occurrences. Any other result falls back to the literal "%" pieces.
        if (result == 0) {
            for (const auto &line : output)
                AddField(record, tag, -1, line.text);
        } else {
            addPieces(record, tag, def);
        }
    });
}
