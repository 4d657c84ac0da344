/*
 * Turns the rows of an import grid into records and passes them to the store to check and write.
 * CSV and spreadsheet rows go one row per record through the correspondence list; XML rows are
 * grouped from a numbered row to the next numbered row, and their fields are built from the label
 * row. Each record goes through Loader, which collects remarks, failed writes and the MFNs written
 * into one TLoadResult. Line breaks inside cells are joined into blanks, and each joined cell is
 * reported in the protocol.
 */
#include "import/ImportLoad.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "entry/RecordConversion.h"

#include <QStringLiteral>
#include <algorithm>
#include <vector>

namespace {

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar(0x1F) || c == QChar(0x1E);
}

} // namespace

QString CellTextAsOneLine(const QString &text) {
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
        return text;
    QString line;
    line.reserve(text.size());
    // A blank is owed only after text, so leading breaks are dropped; it is written only before
    // the next character, so trailing breaks leave nothing: "a\r\n\nb\n" gives "a b".
    bool breakPending = false;
    for (const QChar c : text) {
        if (isLineBreak(c)) {
            breakPending = !line.isEmpty();
            continue;
        }
        if (breakPending)
            line += u' ';
        breakPending = false;
        line += c;
    }
    return line;
}

// Only cells that hold a break get a line; the row and column are shown as the grid's numbering:
// data row 3 is "Строка 1", column 2 is "столбец 1", the same as row 1's column number.
QStringList JoinedCellLines(const TImportGrid &grid, int row) {
    QStringList lines;
    for (int column = kImportFirstDataColumn; column < grid.ColCount(); ++column) {
        const QString &text = grid.Cell(column, row);
        if (std::none_of(text.cbegin(), text.cend(), isLineBreak))
            continue;
        const QString name = CellTextAsOneLine(grid.Cell(column, 0));
        lines << QStringLiteral("Строка %1, столбец %2%3: переводы строк в ячейке заменены "
                                "пробелами")
                     .arg(row - 2)
                     .arg(column - 1)
                     .arg(name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
    }
    return lines;
}

void RowSourceRecord(const TImportGrid &grid, int row, TStringList &source, bool withEmpty) {
    InitNewRecord(source);
    // Starts at column 1, but only columns whose number cell in row 1 gives a tag above 0 make a
    // field; the tag is that number, not the column index.
    for (int column = 1; column < grid.ColCount(); ++column) {
        const int tag = StrToIntOrZero(WideToAnsi(grid.Cell(column, 1)));
        const QString &text = grid.Cell(column, row);
        if (tag > 0 && (withEmpty || !text.isEmpty()))
            AddField(source, tag, -1, wideToUtf8(CellTextAsOneLine(text)));
    }
}

namespace {

bool sameTypeText(const std::string &a, const std::string &b) {
    return UpperCaseUtf8(a) == UpperCaseUtf8(b);
}

// Only the first occurrence of the type field is compared, ignoring letter case. A record whose
// type already matches gets no second one.
void addRecordType(TStringList &target, const TLoadOptions &options) {
    const int field = FindFieldOccurrence(target, options.TagVid, 1);
    const std::string type = field > 0 ? GetFieldValue(target, field, "") : std::string();
    const std::string wanted = AnsiToUtf8Text(options.RecordType);
    if (!sameTypeText(type, wanted))
        AddField(target, options.TagVid, -1, wanted);
}

class Loader {
public:
    Loader(const TLoadOptions &options, TImportStore &store, TLoadResult &result)
        : options_(options), store_(store), result_(result) {}

    // Remarks that are empty or start with '0' are left out of the protocol. A record that fails
    // the check, or has at most one field, is not written and leaves no line of its own.
    void CheckAndWrite(TStringList &record, int row) {
        if (options_.Check) {
            TStringList remarks;
            const bool passed = store_.Check(record, remarks);
            for (int i = 0; i < remarks.Count(); ++i)
                if (!remarks[i].empty() && remarks[i][0] != '0')
                    result_.Protocol.Add(remarks[i]);
            if (!passed)
                return;
        }
        if (GetFieldCount(record) <= 1)
            return;
        std::string reason;
        const int mfn = store_.Write(record, options_.Actualize, reason);
        if (mfn <= 0) {
            std::string line = "Строка " + std::to_string(row - 2) + ": запись не создана";
            if (!reason.empty())
                line += " (" + reason + ")";
            result_.Protocol.Add(Utf8ToAnsiText(line));
            return;
        }
        result_.LastMfn = mfn;
        // FirstMfn is set by the first successful write only, so a failed write before it does not
        // reset the range.
        if (result_.FirstMfn <= 0)
            result_.FirstMfn = mfn;
        result_.Written.Add(std::to_string(mfn));
    }

private:
    const TLoadOptions &options_;
    TImportStore &store_;
    TLoadResult &result_;
};

// The fields of one XML record being assembled: a tag and its value, with the
// row that made it, so that a second column of the same tag in that row joins it.
struct XmlField {
    QString tag;
    int row;
    QString value;
};

} // namespace

void ConvertImportRow(const TImportGrid &grid, int row, const TStringList &correspondence,
                      const TLoadOptions &options, TStringList &target) {
    TStringList source;
    RowSourceRecord(grid, row, source);
    InitNewRecord(target);
    ConvertRecordByTable(source, target, correspondence, options.Database);
    addRecordType(target, options);
}

bool LoadImportRows(const TImportGrid &grid, const TFieldTable &table, const TLoadOptions &options,
                    TImportStore &store, TLoadResult &result, QString &error,
                    const TImportProgress &progress) {
    // Reset first, so a refused label check returns an empty result.
    result = TLoadResult();
    if (options.Kind == TImportKind::Xml && !CheckXmlLabels(grid, error))
        return false;
    TStringList correspondence;
    ReadCorrespondenceLines(table.Lines, correspondence);
    Loader loader(options, store, result);
    const bool marks = grid.HasMarks();
    const int rows = grid.RowCount();

    // Each taking-part row is one record; the progress shows the share of grid rows passed, fixed
    // rows included.
    if (options.Kind != TImportKind::Xml) {
        for (int row = kImportFirstDataRow; row < rows; ++row) {
            if (progress)
                progress(100 * row / rows);
            if (!grid.RowTakesPart(row, marks))
                continue;
            for (const QString &line : JoinedCellLines(grid, row))
                result.Protocol.Add(WideToAnsi(line));
            TStringList target;
            ConvertImportRow(grid, row, correspondence, options, target);
            loader.CheckAndWrite(target, row);
        }
        return true;
    }

    std::vector<XmlField> fields;
    bool assembling = false;
    int startRow = 0;
    // Writes the record being assembled: the type field first, then one field per collected tag in
    // the order first met. The protocol numbers it by the row that started it.
    const auto finish = [&] {
        if (!assembling)
            return;
        TStringList record;
        InitNewRecord(record);
        AddField(record, options.TagVid, -1, AnsiToUtf8Text(options.RecordType));
        for (const XmlField &f : fields)
            AddField(record, LabelTagNumber(f.tag), -1, wideToUtf8(f.value));
        loader.CheckAndWrite(record, startRow);
        fields.clear();
        assembling = false;
    };
    for (int row = kImportFirstDataRow; row < rows; ++row) {
        if (progress)
            progress(100 * row / rows);
        if (!grid.RowTakesPart(row, marks))
            continue;
        // A filled record-number cell starts a new record and writes the one before; rows met
        // before any such row are skipped.
        if (!grid.Cell(1, row).isEmpty()) {
            finish();
            assembling = true;
            startRow = row;
        }
        if (!assembling)
            continue;
        for (const QString &line : JoinedCellLines(grid, row))
            result.Protocol.Add(WideToAnsi(line));
        // Column 1 is only the record number, so it is skipped along with any cell whose text or
        // label is empty.
        for (int column = 1; column < grid.ColCount(); ++column) {
            const QString text = CellTextAsOneLine(grid.Cell(column, row));
            const QString &labelText = grid.Cell(column, kImportLabelRow);
            if (text.isEmpty() || labelText.isEmpty() || column < kImportFirstDataColumn)
                continue;
            const TFieldLabel label = ParseFieldLabel(labelText, false);
            if (label.Tag.isEmpty())
                continue;
            // Two columns with the same tag in one row give one field, each text appended after
            // its label's subfield part; the same tag in a later row gives another occurrence.
            XmlField *found = nullptr;
            for (XmlField &f : fields)
                if (f.row == row && f.tag.compare(label.Tag, Qt::CaseInsensitive) == 0)
                    found = &f;
            if (found)
                found->value += label.Subfield + text;
            else
                fields.push_back({label.Tag, row, label.Subfield + text});
        }
    }
    // The last record has no following numbered row to write it, so it is written here.
    finish();
    return true;
}

// Reads "0-0" when nothing was written.
std::string CreatedRecordsText(const TLoadResult &result) {
    return Utf8ToAnsiText("Созданы записи: ") + std::to_string(result.FirstMfn) + "-" +
           std::to_string(result.LastMfn);
}
