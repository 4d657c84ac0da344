/*
 * Turns an import grid's label row into correspondence lines for a field selection table, and puts
 * saved pairs back into that row. ParseFieldLabel and LabelTagNumber split and validate each
 * label. BuildFieldSelectionTable groups labelled columns into one line per field occurrence,
 * while CheckXmlLabels applies the same tag check without dropping descriptions.
 * ApplyCorrespondencePairs writes stored pairs back into the label row.
 */
#include "import/FieldTable.h"

#include "common/Codecs.h"

TFieldLabel ParseFieldLabel(QString label, bool dropDescriptions) {
    if (dropDescriptions) {
        // The loop keeps only the text after the last " - ": "Title - 200^a" leaves "200^a",
        // giving tag "200" and subfield "^A". Only the one character after the caret is kept.
        for (qsizetype at = label.indexOf(QStringLiteral(" - ")); at >= 0;
             at = label.indexOf(QStringLiteral(" - ")))
            label = label.mid(at + 3);
    }
    TFieldLabel parsed;
    const qsizetype caret = label.indexOf(QLatin1Char('^'));
    if (caret >= 0) {
        parsed.Tag = label.left(caret).trimmed();
        parsed.Subfield = QStringLiteral("^") + label.mid(caret + 1, 1).toUpper();
    } else {
        parsed.Tag = label.trimmed();
    }
    return parsed;
}

int LabelTagNumber(const QString &tag) {
    bool ok = false;
    const int number = tag.toInt(&ok);
    return ok && number >= 1 && number <= 99999 ? number : 0;
}

namespace {

// The column shown in the message is one less than the grid's column index.
QString badLabelMessage(int column, const QString &label) {
    return QStringLiteral("Метка \"%1\" в колонке %2 не задает поле (нужен номер от 1 до 99999)")
        .arg(label)
        .arg(column - 1);
}

// Subfield "^A", number "3" and comma give "^A"v3, with the code in quotes.
std::string element(const TFieldLabel &label, const QString &number, bool comma) {
    std::string text;
    if (!label.Subfield.isEmpty()) {
        text.push_back('"');
        text.append(WideToAnsi(label.Subfield));
        text.push_back('"');
    }
    text.push_back('v');
    text.append(WideToAnsi(number));
    if (comma)
        text.push_back(',');
    return text;
}

} // namespace

bool BuildFieldSelectionTable(const TImportGrid &grid, const std::string &recordType,
                              TFieldTable &table, QString &error) {
    table.Clear();
    for (int column = kImportFirstDataColumn; column < grid.ColCount(); ++column) {
        const QString &text = grid.Cell(column, kImportLabelRow);
        if (text.isEmpty())
            continue;
        const TFieldLabel label = ParseFieldLabel(text, true);
        if (!LabelTagNumber(label.Tag)) {
            table.Clear();
            error = badLabelMessage(column, text);
            return false;
        }
        const QString &number = grid.Cell(column, 1);
        const std::string tag = WideToAnsi(label.Tag);
        table.Pairs.Add(WideToAnsi(number));
        table.Pairs.Add(tag + WideToAnsi(label.Subfield));
        int entry = -1;
        // Searches from the end so the latest line made for this tag is the one extended.
        for (int i = table.Tags.Count() - 1; i >= 0; --i)
            if (table.Tags[i] == tag) {
                entry = i;
                break;
            }
        const auto newLine = [&](bool comma) {
            table.Tags.AddObject(tag, table.Lines.Add(tag + " 0 " + element(label, number, comma)));
        };
        if (entry < 0) {
            newLine(true);
        } else if (!label.Subfield.isEmpty()) {
            const int line = table.Tags.Objects(entry);
            const std::string &existing = table.Lines[line];
            if (existing.find(WideToAnsi(label.Subfield)) != std::string::npos)
                newLine(true);
            else
                table.Lines.Put(line, existing + element(label, number, true));
        } else {
            // A tag with no subfield that repeats always gets its own line, without the trailing
            // comma.
            newLine(false);
        }
    }
    // The record-type line goes first, and only when some line was made.
    if (!table.Lines.IsEmpty())
        table.Lines.Insert(0, "920 0 '" + recordType + "'");
    return true;
}

bool CheckXmlLabels(const TImportGrid &grid, QString &error) {
    for (int column = 1; column < grid.ColCount(); ++column) {
        const QString &text = grid.Cell(column, kImportLabelRow);
        if (column < kImportFirstDataColumn || text.isEmpty())
            continue;
        const TFieldLabel label = ParseFieldLabel(text, false);
        // A label with nothing before the caret has an empty tag and passes.
        if (!label.Tag.isEmpty() && !LabelTagNumber(label.Tag)) {
            error = badLabelMessage(column, text);
            return false;
        }
    }
    return true;
}

void ApplyCorrespondencePairs(TImportGrid &grid, const TStringList &pairs) {
    for (int column = kImportFirstDataColumn; column < grid.ColCount(); ++column)
        grid.SetCell(column, kImportLabelRow, QString());
    for (int i = 0; i < pairs.Count(); i += 2) {
        const int number = StrToIntOrZero(pairs[i]);
        // Only the first matching column gets the label, and row 1 is read as a number, 0 when it
        // is not one.
        for (int column = 1; column < grid.ColCount(); ++column)
            if (StrToIntOrZero(WideToAnsi(grid.Cell(column, 1))) == number) {
                grid.SetCell(column, kImportLabelRow, AnsiToWide(pairs.Strings(i + 1)));
                break;
            }
    }
}
