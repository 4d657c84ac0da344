// The thesaurus full view: one record of the thesaurus with its broader and
// narrower terms (a descriptor) or its entries (a non-descriptor) under
// headings, each term ticked when the picker has chosen it; a tick here
// chooses or unchooses the term in the picker. From it the user moves to the
// record of a related term or shows a term in the picker's tree.
#pragma once

#include "common/StringList.h"
#include "pickers/ui/FullViewForm.h"

class TTezForm;

class TTezFullForm : public TFullViewForm {
    Q_OBJECT
public:
    explicit TTezFullForm(TTezForm *picker);

    // The record shown; set by the picker, changed by the move to a related term.
    int RecordMfn = 0;
    // In step with the rows: the record's MFN for its own term, empty for
    // every other row; the object is the row's kind (TTezFullItem::TKind).
    TStringList ItemMfns;

    QPushButton *RelBitBtn, *TezTreeBitBtn;

    void RelBitBtnClick();
    void TezTreeBitBtnClick();
    // The MFN of a term row: its own for the record's term, else the first
    // posting of "T=" and the term; 0 when the term has no record.
    int ItemMfn(int row);
    // Ticks every term the picker has chosen.
    void SyncChecks();

protected:
    void BuildView() override;
    void RowTicked(int row, bool ticked) override;
    void RowSelected(int row) override;
    void FullComboBoxChange() override;

private:
    // Makes sure the record RecordMfn is read (each showing reads it afresh);
    // false when it cannot be.
    bool haveRecord();
    bool choosable(int row) const;

    TTezForm *picker_;
    TStringList record_;
    int recordMfn_ = 0;
};
