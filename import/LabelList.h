// The label list of the import: labels offered for a column, built from the
// first page of the database's import worksheet (a field per line, the
// subfields of a field whose input mode is 5 from its subfield worksheet), or
// from a brief menu of code and text pairs.
#pragma once

#include "common/StringList.h"

#include <QStringList>
#include <string>

// A field line of a worksheet's first page.
struct TWorksheetField {
    std::string Tag;
    std::string Name;
    std::string Mode;
    std::string Parameter;
};

// The first page's field lines: the page count N in line 0, the first page's
// line count in line N + 1, blocks of ten lines from line 2N + 1; a block cut
// short by the end of the file is left out.
std::vector<TWorksheetField> FirstPageFields(const TStringList &worksheet);

// The server references ("10." + database + "." + parameter) of the subfield
// worksheets the fields name (input mode 5 with a ".wss" parameter).
TStringList SubfieldWorksheetReferences(const std::vector<TWorksheetField> &fields,
                                        const std::string &database);

// The label list (items "label - description", wide) and the label text list
// (pairs description, label; code page 1251). references and texts are the
// subfield worksheets fetched, one wire text per reference; a mode-5 field
// whose worksheet was not fetched gives nothing.
void BuildWorksheetLabelList(const std::vector<TWorksheetField> &fields,
                             const std::string &database, const TStringList &references,
                             const TStringList &texts, QStringList &items,
                             TStringList &labelTexts);

// The label of a label-list item: its text up to the first " - ".
QString LabelOfItem(const QString &item);
