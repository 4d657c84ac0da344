/*
 * The full view of one authority record, opened from the picker: it lists the record's headings as
 * rows under coloured section lines and lets the user tick rows into the picker's SelectedTexts
 * and SelectedValues, jump to a related heading, or go back to the dictionary at a row's key. The
 * record copy in record_ is tagged with its MFN and database, and haveRecord checks that tag
 * against the picker's current DbName and RecordMfn before reusing it. ItemTags and occurrences_
 * run parallel to the list rows. Each ItemTags object holds the row's index in SelectedTexts, or
 * -1, as set by SyncChecks.
 */
#include "pickers/ui/AthrFullForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "pickers/Authority.h"
#include "pickers/ui/AthrForm.h"
#include "server/Commands.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

TAthrFullForm::TAthrFullForm(TAthrForm *picker) : TFullViewForm(picker), picker_(picker) {
    setObjectName("AthrFullForm");
    RelBitBtn = addButton(799, "RelBitBtn");
    DicBitBtn = addButton(800, "DicBitBtn");
    connect(RelBitBtn, &QPushButton::clicked, this, &TAthrFullForm::RelBitBtnClick);
    connect(DicBitBtn, &QPushButton::clicked, this, &TAthrFullForm::DicBitBtnClick);
}

bool TAthrFullForm::haveRecord() {
    // The picker may have moved to another database since the record was read.
    if (recordMfn_ == RecordMfn && recordDb_ == picker_->DbName && !record_.IsEmpty())
        return true;
    // Cleared first so that if both the cache and the read fail, a later call cannot take the
    // partly filled record_ for a valid copy.
    recordMfn_ = 0;
    // A negative result from the picker's record cache means the record is not cached there, and
    // only then is it read.
    if (picker_->GetCachedRecord(RecordMfn, record_) < 0 &&
        !readRecord(picker_->DbName, RecordMfn, record_))
        return false;
    recordMfn_ = RecordMfn;
    recordDb_ = picker_->DbName;
    return true;
}

int TAthrFullForm::rowTag(int row) const {
    // Rows out of range, such as -1 when no row is current, give tag 0, which matches none of the
    // tags the buttons test for.
    return row >= 0 && row < ItemTags.Count() ? StrToIntOrZero(ItemTags[row]) : 0;
}

std::string TAthrFullForm::headingBy(const std::string &format, int row) {
    // Without the format a heading's value and key are the text its row
    // shows, as in the picker's grids.
    if (format.empty())
        return ItemText(row).toStdString();
    // When the record cannot be had, the value or key is empty.
    if (!haveRecord())
        return {};
    return ApplyHeadingFormat(format, record_, picker_->DbName, rowTag(row), occurrences_[row]);
}

void TAthrFullForm::BuildView() {
    // Every showing takes the record again, from the picker's record cache or
    // read: since the view last showed it, it may have been changed in a pane
    // or by another user, and the picker may have read it again. Only a change
    // of the display format uses the copy taken here.
    record_.Clear();
    recordMfn_ = 0;
    fillView();
}

void TAthrFullForm::fillView() {
    clearList();
    ItemTags.Clear();
    occurrences_.clear();
    if (RecordMfn <= 0 || !haveRecord())
        return;
    const std::vector<TAthrFullItem> items =
        AthrFullItems(record_, picker_->DbName, picker_->DisplayFormat, picker_->HeadingType);
    int selected = -1;
    for (const TAthrFullItem &item : items) {
        // An occurrence of 0 marks a section line rather than a heading. Its colour goes by tag:
        // 410 dark green, 510 blue, any other red. The last argument is true only for tag 210.
        if (item.Occurrence == 0) {
            const QColor colour = item.Tag == 410   ? QColor(Qt::darkGreen)
                                  : item.Tag == 510 ? QColor(Qt::blue)
                                                    : QColor(Qt::red);
            addHeadingLine(MessageTable().Message(item.Message), colour, item.Tag == 210);
        } else {
            // count() before addRow is the index the new row will get, so the first row whose text
            // equals RowText becomes current. Without such a row, row 1 is used.
            if (selected < 0 && item.Text == RowText)
                selected = FullCheckListBox->count();
            addRow(QString::fromStdString(item.Text), true);
        }
        // Every item, section lines included, adds one entry here and one in occurrences_, so row
        // indices match.
        ItemTags.AddObject(std::to_string(item.Tag), -1);
        occurrences_.push_back(item.Occurrence);
    }
    FullCheckListBox->setCurrentRow(selected >= 0 ? selected : 1);
    RowSelected(FullCheckListBox->currentRow());
    SyncChecks();
    FullComboBoxChange();
}

void TAthrFullForm::SyncChecks() {
    for (int row = 0; row < ItemTags.Count(); ++row) {
        if (IsHeadingLine(row))
            continue;
        // Rows are matched by display text, so equal texts in different rows tick together.
        const int index = picker_->SelectedTexts.IndexOf(ItemText(row).toStdString());
        ItemTags.PutObject(row, index);
        setTicked(row, index >= 0);
    }
}

void TAthrFullForm::RowSelected(int row) {
    const int tag = rowTag(row);
    RelBitBtn->setEnabled(tag == 510 || tag == 710);
}

void TAthrFullForm::RowTicked(int row, bool ticked) {
    // While a request runs, or on a section line, the change is undone by syncing the ticks again.
    if (IsRequestInProgressMy() || IsHeadingLine(row)) {
        SyncChecks();
        return;
    }
    const int index = ItemTags.Objects(row);
    // The index comes from the last SyncChecks. Deleting it from both lists keeps them in step.
    if (!ticked) {
        if (index >= 0 && index < picker_->SelectedTexts.Count()) {
            picker_->SelectedTexts.Delete(index);
            picker_->SelectedValues.Delete(index);
        }
    } else if (!picker_->AllowMultiple && picker_->SelectedTexts.Count() > 0) {
        setTicked(row, false);
        msgbox::warning(MessageTable().Message(138), MessageTable().Message(147));
        return;
    } else if (index < 0) {
        picker_->SelectedTexts.Append(ItemText(row).toStdString());
        picker_->SelectedValues.Append(headingBy(picker_->ValueFormat, row));
    }
    // SyncChecks must run after every change because Delete shifts later indices: with A, B and C
    // chosen, unticking A moves B to 0 and C to 1.
    picker_->SyncGridMarks(picker_->TRMStringGrid);
    picker_->SyncGridMarks(picker_->FragStringGrid);
    SyncChecks();
    picker_->UpdateSelectedCaption();
}

void TAthrFullForm::FullComboBoxChange() {
    if (RecordMfn > 0 && haveRecord())
        showFormatted(record_, picker_->DbName);
}

void TAthrFullForm::RelBitBtnClick() {
    const int row = FullCheckListBox->currentRow();
    const int tag = rowTag(row);
    if (IsRequestInProgressMy() || IsHeadingLine(row) || (tag != 510 && tag != 710))
        return;
    const std::string key = headingBy(picker_->KeyFormat, row);
    TStringList postings;
    RequestPostings(picker_->DbName, TDictionaryTerm::Of(picker_->TermPrefix, key), 0, 1, postings);
    // Only a posting line past the first is used. Its hash parts give the MFN, the tag and the
    // occurrence, which is raised to at least 1.
    const int line = RelatedHeadingPosting(postings);
    std::string text;
    TStringList target;
    int mfn = 0;
    if (line > 0) {
        mfn = static_cast<int>(GetHashPartInt(postings[line], 0));
        if (!readRecord(picker_->DbName, mfn, target))
            return;
        text = ShownHeading(picker_->DisplayFormat, target, picker_->DbName,
                            static_cast<int>(GetHashPartInt(postings[line], 1)),
                            std::max(1, GetHashPartIntMy(postings[line], 2)));
    }
    // The view jumps only when the related record shows exactly this row's text.
    if (mfn <= 0 || text != ItemText(row).toStdString()) {
        msgbox::warning(MessageTable().Message(140), MessageTable().Message(153));
        return;
    }
    // Setting RowText makes fillView select the same heading in the related record.
    RecordMfn = mfn;
    RowText = text;
    // The related heading's record was just read: the view is built from it.
    record_ = target;
    recordMfn_ = mfn;
    recordDb_ = picker_->DbName;
    fillView();
}

void TAthrFullForm::DicBitBtnClick() {
    const int row = FullCheckListBox->currentRow();
    if (IsRequestInProgressMy() || row < 0 || IsHeadingLine(row))
        return;
    // The key is taken before the view closes with result 1, while the row and record are still at
    // hand.
    const QString key = QString::fromStdString(headingBy(picker_->KeyFormat, row));
    picker_->AthrTabbedNotebook->setCurrentIndex(1);
    // The edit's change starts the picker's key timer, which positions the
    // dictionary at the prefix and the key.
    picker_->ClearKeyEditQuietly();
    picker_->PutKey(key);
    done(1);
}
