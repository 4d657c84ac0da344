/*
 * Builds the report parameter grid's data: it loads a selection worksheet into rows and cells,
 * spreads a picked value over rows by subfield code, and settles input mode 17 by running a format
 * over a copy of the scratch record. A shared helper runs a format text or an "@" format file and
 * keeps only its first output line. LoadSelectionWorksheet has to run before the other functions,
 * since they read the worksheet's Lines and RowCount.
 */
#include "ReportParams.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "entry/FileRefLines.h"
#include "format/FormatRunner.h"
#include "main/WorkstationSettings.h"
#include "server/ServerFiles.h"

#include <algorithm>
#include <utility>

namespace {

// The worksheet whose prefix entries are formats giving initial values.
constexpr std::string_view kInitialValuesWorksheet = "KOPART4NEW.WSS";

// Runs a format text or, after "@", a format file over the record; the first
// output line, or false when the run fails.
bool firstOutputLine(const TStringList &record, const std::string &database,
                     const std::string &format, std::string &line, int *result = nullptr) {
    TStringList lines;
    const int code = !format.empty() && format[0] == '@'
                         ? FormatRecordByFile(record, database, format.substr(1), lines)
                         : FormatRecordLocal(record, database, format, lines);
    if (result)
        *result = code;
    // A run with no output gives an empty line; otherwise the first line is cut at its first CR or
    // LF.
    line = lines.IsEmpty() ? std::string() : DecodeLineBreaks(lines[0]);
    const std::size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    // The line is set even when the run fails; only the result code 0 counts as success.
    return code == 0;
}

} // namespace

int TSelectionWorksheet::Mode(int row) const {
    return StrToIntOrZero(Entry(row, kEntryMode));
}

char TSelectionWorksheet::CodeChar(int row) const {
    const std::string &code = Entry(row, kEntryCode);
    return code.empty() ? '\0' : code[0];
}

int LoadSelectionWorksheet(const std::string &database, const std::string &fileName,
                           const TParamLoadContext &context, TSelectionWorksheet &worksheet,
                           std::vector<TParamRowCells> &cells) {
    // Both outputs are reset first, so a missing or empty file leaves nothing from an earlier
    // load.
    worksheet = {};
    worksheet.FileName = fileName;
    cells.clear();
    GetServerTextFile("10", database, fileName, worksheet.Lines);
    if (worksheet.Lines.IsEmpty())
        return 1;
    // A count beyond the lines that follow would only add empty rows.
    const int available = (worksheet.Lines.Count() - 1 + 9) / 10;
    // With 25 lines, 24 follow the count, so available is (24+9)/10 = 3. A count of 5 becomes 3,
    // and a negative or non-numeric count becomes 0. A partial last row still counts.
    worksheet.RowCount = std::clamp(StrToIntOrZero(worksheet.Lines[0]), 0, available);
    // Once the count line is dropped, row r's entries start at 10*(r-1), as Entry expects.
    worksheet.Lines.Delete(0);

    const bool initialValues = cp1251UpperCase(fileName) == kInitialValuesWorksheet;
    cells.resize(static_cast<std::size_t>(worksheet.RowCount));
    for (int row = 1; row <= worksheet.RowCount; ++row) {
        const int modeLine = 10 * (row - 1) + kEntryMode;
        std::string mode = worksheet.Lines[modeLine];
        // The "!" is stripped so that Mode parses the rest, and the line's object 1 is what
        // Protected reads.
        if (!mode.empty() && mode[0] == '!') {
            worksheet.Lines.Put(modeLine, mode.substr(1));
            worksheet.Lines.PutObject(modeLine, 1);
        }
        TParamRowCells &cell = cells[static_cast<std::size_t>(row - 1)];
        const std::string &prefix = worksheet.Entry(row, kEntryPrefix);
        // In the initial-values worksheet a non-empty prefix is a format, so it is not shown as
        // the row's prefix.
        if (!(initialValues && !prefix.empty()))
            cell.Prefix = prefix;
        cell.Slot = worksheet.Entry(row, kEntrySlot);
        const std::string &code = worksheet.Entry(row, kEntryCode);
        // The ":" row shows "1" only with diagnostics on, and the "@" row shows the additional
        // menu name. Other rows start empty.
        if (code == ":")
            cell.Value = context.DiagnosticsOn ? QStringLiteral("1") : QString();
        else if (code == "@")
            cell.Value = AnsiToWide(context.AdditionalMenu);
        // This overrides the ":" and "@" values. When the format run fails, the format text itself
        // becomes the value; with no scratch record it runs over an empty record.
        if (initialValues && !prefix.empty()) {
            const TStringList empty;
            const TStringList &record = context.ScratchRecord ? *context.ScratchRecord : empty;
            std::string line;
            cell.Value = firstOutputLine(record, database, prefix, line) ? utf8ToWide(line)
                                                                         : AnsiToWide(prefix);
        }
    }
    // File references are resolved only after the cells are filled, so the cells hold the entries
    // as read.
    ResolveFileRefLinesMy(database, worksheet.Lines, 0);
    return 0;
}

void DistributePickedValue(const TSelectionWorksheet &worksheet, int currentRow, std::string value,
                           std::vector<QString> &values) {
    // Rows beyond the size of values are skipped.
    const int rows = std::min(worksheet.RowCount, static_cast<int>(values.size()));
    for (int row = 1; row <= rows; ++row) {
        const char c = worksheet.CodeChar(row);
        // A row without a code takes nothing: an empty code would find any subfield.
        if (c == '\0')
            continue;
        const std::string code(1, c);
        const std::string upper = "^" + cp1251UpperCase(code);
        const std::string lower = "^" + cp1251LowerCase(code);
        // Both cases are looked for. A row whose code is absent keeps its value.
        if (value.find(upper) == std::string::npos && value.find(lower) == std::string::npos)
            continue;
        values[static_cast<std::size_t>(row - 1)] = utf8ToWide(GetSubfieldMy(value, code));
        // The subfield is removed so that it does not end up in the leftover for the current row.
        value = DeleteSubfieldMy(value, code);
    }
    // A current row out of range drops the leftover.
    if (!value.empty() && currentRow >= 1 && currentRow <= static_cast<int>(values.size()))
        values[static_cast<std::size_t>(currentRow - 1)] = utf8ToWide(value);
}

bool IsFormatGivenModeAllowed(int mode) {
    // Modes 5, 7, 9, 17 and any other value are refused, so a format cannot answer with mode 17
    // again.
    return (mode >= 1 && mode <= 4) || mode == 6 || mode == 8 || (mode >= 10 && mode <= 16);
}

TFormatInputMode ResolveFormatInputMode(const TSelectionWorksheet &worksheet,
                                        const std::vector<QString> &values,
                                        const TStringList &scratchRecord,
                                        const std::string &database,
                                        const std::string &modeParameter) {
    TStringList record = scratchRecord;
    // A scratch record of fewer than four lines is replaced by a new record.
    if (record.Count() < 4)
        InitNewRecord(record);
    std::string field;
    const int rows = std::min(worksheet.RowCount, static_cast<int>(values.size()));
    for (int row = 1; row <= rows; ++row) {
        const QString &value = values[static_cast<std::size_t>(row - 1)];
        if (value.isEmpty())
            continue;
        const std::string &code = worksheet.Entry(row, kEntryCode);
        field += '^';
        if (code != "*")
            field += code;
        field += wideToUtf8(value);
    }
    AddField(record, 1001, 0, field);

    TFormatInputMode result;
    std::string line;
    // The result code is ignored; a failed run leaves an empty or partial line, which falls
    // through to Invalid below.
    firstOutputLine(std::as_const(record), database, modeParameter, line);
    const QString text = utf8ToWide(line);
    if (text.startsWith(u'@')) {
        result.kind = TFormatInputMode::Message;
        result.message = text.mid(1);
        return result;
    }
    const qsizetype comma = text.indexOf(u',');
    // The mode is the text before the first comma: an answer without one
    // names no mode, as an empty answer does.
    const QString number = comma < 0 ? QString() : text.left(comma);
    bool ok = false;
    // "8,menu" gives mode 8 with parameter "menu". A bare "8" has no comma, so it reads as no
    // number and gives mode -1.
    const int mode = number.trimmed().toInt(&ok);
    result.mode = ok ? mode : -1;
    if (ok && IsFormatGivenModeAllowed(mode)) {
        result.kind = TFormatInputMode::Mode;
        result.parameter = comma < 0 ? std::string() : WideToAnsi(text.mid(comma + 1));
        return result;
    }
    result.kind = TFormatInputMode::Invalid;
    // The refusal names the mode, which is -1 when none could be read.
    result.message = QStringLiteral("Недопустимый метод ввод - ") + QString::number(result.mode);
    return result;
}

bool IsRowReadOnly(const TWorkstationSettings &settings, const TSelectionWorksheet &worksheet,
                   int row) {
    // With AdvEntry on, every row is read-only whatever its protection.
    return settings.On(Key("AdvEntry")) || worksheet.Protected(row);
}

QString ParameterHeading() {
    return QStringLiteral("Параметр");
}

QString PickerCaption(const std::string &rowName) {
    return MessageTable().Message(315) + QStringLiteral(": \"") + AnsiToWide(rowName) +
           QStringLiteral("\"");
}
