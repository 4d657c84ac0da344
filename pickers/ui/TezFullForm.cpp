/*
 * Fills a full-view list from one thesaurus record and keeps the list's ticks in step with the
 * values the picker has chosen. BuildView drops the cached record, reads it afresh through
 * haveRecord, turns it into items with TezFullItems, and stores each row's MFN text and kind in
 * ItemMfns, which choosable and ItemMfn consult by row index. A tick is passed to the picker
 * through SetChosen, and SyncChecks then resets every term row from the picker's SelectedValues.
 * The two buttons resolve the current row to an MFN: one rebuilds the view on that record, the
 * other shows the term in the picker's tree and closes the window.
 */
#include "pickers/ui/TezFullForm.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "controls/WindowHelpers.h"
#include "pickers/Thesaurus.h"
#include "pickers/ui/TezForm.h"
#include "server/Commands.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

TTezFullForm::TTezFullForm(TTezForm *picker) : TFullViewForm(picker), picker_(picker) {
    setObjectName("TezFullForm");
    RelBitBtn = addButton(799, "RelBitBtn");
    TezTreeBitBtn = addButton(298, "TezTreeBitBtn");
    connect(RelBitBtn, &QPushButton::clicked, this, &TTezFullForm::RelBitBtnClick);
    connect(TezTreeBitBtn, &QPushButton::clicked, this, &TTezFullForm::TezTreeBitBtnClick);
}

bool TTezFullForm::haveRecord() {
    // The cached copy is reused only when it was read for the current RecordMfn and is not empty.
    // recordMfn_ is zeroed before the read, so a failed read leaves no stale match for the next
    // call.
    if (recordMfn_ != RecordMfn || record_.IsEmpty()) {
        recordMfn_ = 0;
        if (!readRecord(kThesaurusDatabase, RecordMfn, record_))
            return false;
        recordMfn_ = RecordMfn;
    }
    return true;
}

bool TTezFullForm::choosable(int row) const {
    // Only rows of kind Term can be ticked or resolved. Headings, the record's own term and any
    // index outside ItemMfns are refused, such as -1 when no row is current.
    return row >= 0 && row < ItemMfns.Count() && ItemMfns.Objects(row) == TTezFullItem::Term;
}

void TTezFullForm::BuildView() {
    clearList();
    ItemMfns.Clear();
    // Every showing and every move to a related term reads the record again:
    // since the view last showed it, it may have been changed in a pane or by
    // another user. Only a change of the display format uses the copy read here.
    record_.Clear();
    recordMfn_ = 0;
    // A RecordMfn of 0 or less leaves the list empty and reads nothing.
    if (RecordMfn <= 0 || !haveRecord())
        return;
    const std::vector<TTezFullItem> items = TezFullItems(record_, RecordMfn);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TTezFullItem &item = items[i];
        if (item.Kind == TTezFullItem::Heading) {
            QStringList texts;
            for (const int message : item.Messages)
                texts << MessageTable().Message(message);
            // A heading above a non-descriptor's own term is blue, the others red.
            const bool overOwn = i + 1 < items.size() && items[i + 1].Kind == TTezFullItem::OwnTerm;
            addHeadingLine(texts.join(QStringLiteral(" - ")), overOwn ? Qt::blue : Qt::red, false);
        } else {
            addRow(QString::fromStdString(item.Text), item.Kind == TTezFullItem::Term);
        }
        // One entry is added for every item, headings included, so that ItemMfns indices match the
        // list rows added above.
        ItemMfns.AddObject(item.Mfn > 0 ? std::to_string(item.Mfn) : std::string(), item.Kind);
    }
    // Makes row 1 current when there are two or more rows, row 0 when there is one, and -1 (no
    // row) when the list is empty.
    FullCheckListBox->setCurrentRow(std::min(1, FullCheckListBox->count() - 1));
    // Called directly, so the buttons' state is updated even when the current row index has not
    // changed.
    RowSelected(FullCheckListBox->currentRow());
    SyncChecks();
    FullComboBoxChange();
}

void TTezFullForm::SyncChecks() {
    for (int row = 0; row < ItemMfns.Count(); ++row) {
        if (choosable(row))
            setTicked(row, picker_->SelectedValues.IndexOf(ItemText(row).toStdString()) >= 0);
    }
}

void TTezFullForm::RowSelected(int row) {
    // The related-term button stays off for rows 0 and 1. On a row that is not a term, ItemMfn
    // returns 0, so a click there does nothing.
    RelBitBtn->setEnabled(row >= 2);
    TezTreeBitBtn->setEnabled(choosable(row));
}

void TTezFullForm::RowTicked(int row, bool ticked) {
    // While a server request is running the tick is not passed on, and SyncChecks below returns
    // the box to the picker's state.
    if (choosable(row) && !IsRequestInProgressMy())
        picker_->SetChosen(ItemText(row).toStdString(), ticked);
    // The same term may stand in two groups: every row follows the picker.
    SyncChecks();
}

void TTezFullForm::FullComboBoxChange() {
    if (RecordMfn > 0 && haveRecord())
        showFormatted(record_, kThesaurusDatabase);
}

int TTezFullForm::ItemMfn(int row) {
    if (!choosable(row))
        return 0;
    // A stored text that parses to 1 or more is used as the MFN without asking the server.
    if (int mfn = 0; tryStrToInt(ItemMfns[row], mfn) && mfn >= 1)
        return mfn;
    TStringList answer;
    // Asks for one posting, starting at the first, of the "T=" dictionary term made from the row
    // text. Any result other than 1, or fewer than two answer lines, gives 0.
    if (RequestPostings(kThesaurusDatabase, TDictionaryTerm::Of("T=", ItemText(row).toStdString()),
                        1, 1, answer) != 1 ||
        answer.Count() < 2)
        return 0;
    return static_cast<int>(GetHashPartInt(answer[1], 0));
}

void TTezFullForm::RelBitBtnClick() {
    // The click is ignored while a request runs, because ItemMfn may itself send one.
    if (IsRequestInProgressMy())
        return;
    if (const int mfn = ItemMfn(FullCheckListBox->currentRow()); mfn > 0) {
        // RecordMfn is set first because BuildView reads the record named there.
        RecordMfn = mfn;
        BuildView();
    }
}

void TTezFullForm::TezTreeBitBtnClick() {
    if (IsRequestInProgressMy())
        return;
    if (const int mfn = ItemMfn(FullCheckListBox->currentRow()); mfn > 0) {
        // After the term is found in the tree, the tree page (index 1) is shown and its ticks are
        // synced before this window closes with result 1.
        picker_->LocateTermInTree(mfn);
        picker_->TezTabbedNotebook->setCurrentIndex(1);
        picker_->SyncTreeChecks();
        done(1);
    }
}
