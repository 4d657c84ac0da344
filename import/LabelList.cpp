/*
 * Reads the field lines from the first page of an import worksheet and turns them into the label
 * list. FirstPageFields parses the fields. SubfieldWorksheetReferences gives the server references
 * of the subfield worksheets to fetch. BuildWorksheetLabelList then finds each mode-5 field's
 * fetched text by building the same reference again. LabelOfItem gets the label back from a list
 * item.
 */
#include "import/LabelList.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

std::vector<TWorksheetField> FirstPageFields(const TStringList &worksheet) {
    std::vector<TWorksheetField> fields;
    if (worksheet.IsEmpty())
        return fields;
    const int pages = StrToIntOrZero(worksheet[0]);
    if (pages <= 0)
        return fields;
    const int lines = StrToIntOrZero(worksheet[pages + 1]);
    const int first = 2 * pages + 1;
    for (int i = 0; i < lines; ++i) {
        const int at = first + 10 * i;
        // A block needs all ten of its lines, up to at + 9, inside the list; the first short block
        // ends the read.
        if (at + 9 >= worksheet.Count())
            break;
        fields.push_back({worksheet[at], worksheet[at + 1], worksheet[at + 4], worksheet[at + 5]});
    }
    return fields;
}

namespace {

bool namesSubfieldWorksheet(const TWorksheetField &field) {
    return field.Mode == "5" && (field.Parameter.find(".wss") != std::string::npos ||
                                 field.Parameter.find(".WSS") != std::string::npos);
}

std::string referenceOf(const TWorksheetField &field, const std::string &database) {
    // With database DB and parameter x.wss the reference is 10.DB.x.wss.
    return "10." + database + "." + field.Parameter;
}

} // namespace

TStringList SubfieldWorksheetReferences(const std::vector<TWorksheetField> &fields,
                                        const std::string &database) {
    TStringList references;
    for (const TWorksheetField &field : fields)
        if (namesSubfieldWorksheet(field))
            references.Add(referenceOf(field, database));
    return references;
}

void BuildWorksheetLabelList(const std::vector<TWorksheetField> &fields,
                             const std::string &database, const TStringList &references,
                             const TStringList &texts, QStringList &items,
                             TStringList &labelTexts) {
    // Only items is cleared; labelTexts is appended to, two lines per label.
    items.clear();
    for (const TWorksheetField &field : fields) {
        if (field.Mode != "5") {
            items.append(AnsiToWide(field.Tag + " - " + field.Name));
            labelTexts.Add(field.Name + ": " + field.Name);
            labelTexts.Add(field.Tag);
            continue;
        }
        const int index = references.IndexOf(referenceOf(field, database));
        // A mode-5 field is skipped if its parameter names no .wss worksheet or if its reference
        // is not among those fetched.
        if (index < 0 || !namesSubfieldWorksheet(field))
            continue;
        TStringList lines;
        lines.SetText(DecodeLineBreaks(texts[index]));
        const int count = StrToIntOrZero(lines[0]);
        for (int i = 0; i < count; ++i) {
            const int at = 1 + 10 * i;
            if (at + 1 >= lines.Count())
                break;
            const std::string label = field.Tag + "^" + lines[at];
            items.append(AnsiToWide(label + " - " + field.Name + ": " + lines[at + 1]));
            labelTexts.Add(field.Name + ": " + lines[at + 1]);
            labelTexts.Add(label);
        }
    }
}

QString LabelOfItem(const QString &item) {
    // An item without " - " is its own label.
    const qsizetype at = item.indexOf(QStringLiteral(" - "));
    return at < 0 ? item : item.left(at);
}
