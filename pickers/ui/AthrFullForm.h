// The authority full view: one record of the authority-file picker's
// database with its main heading, see references, see-also and linked
// headings under heading lines, each ticked when the picker has chosen it; a
// tick here chooses or unchooses the heading in the picker. From it the user
// opens the record of a see-also or linked heading, or goes to the picker's
// dictionary at a heading.
#pragma once

#include "common/StringList.h"
#include "pickers/ui/FullViewForm.h"

#include <string>
#include <vector>

class TAthrForm;

class TAthrFullForm : public TFullViewForm {
    Q_OBJECT
public:
    explicit TAthrFullForm(TAthrForm *picker);

    // The record shown and the text of the row it was opened from (UTF-8),
    // set by the picker; the move to a related heading changes both.
    int RecordMfn = 0;
    std::string RowText;
    // In step with the rows: the group's field ("210", "410", "510", "710"),
    // the object the row's index in the picker's SelectedTexts (-1 when
    // absent and for heading lines).
    TStringList ItemTags;

    QPushButton *RelBitBtn, *DicBitBtn;

    void RelBitBtnClick();
    void DicBitBtnClick();
    // Ticks every heading the picker has chosen.
    void SyncChecks();

protected:
    void BuildView() override;
    void RowTicked(int row, bool ticked) override;
    void RowSelected(int row) override;
    void FullComboBoxChange() override;

private:
    // Makes sure the record RecordMfn is at hand, from the picker's cache or
    // read (each showing takes it afresh); false when it cannot be.
    bool haveRecord();
    // The list and the formatted text of the record at hand.
    void fillView();
    int rowTag(int row) const;
    // The heading's text by a format, the field itself with "*", or the text
    // the row shows with no format.
    std::string headingBy(const std::string &format, int row);

    TAthrForm *picker_;
    TStringList record_;
    int recordMfn_ = 0;
    std::string recordDb_;
    std::vector<int> occurrences_;
};
