/*
 * Builds the rubricator picker's three companion dialogs. The key-terms dialog takes the terms of
 * a fragment search and can be accepted only while its edit holds text; SharedRubFragForm hands
 * out its one instance. The selection dialog keeps the chosen rubrics as list items that carry
 * their MFN in a data role, and it reports each removal through OnDeleted. The see-also dialog
 * reads one rubric's record and lists the rubrics found by its see-also expression. Its ticks
 * mirror the selection dialog, and each tick is written straight into that selection before
 * OnTicked is called.
 */
#include "pickers/ui/RubDialogs.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/ProgramShow.h"
#include "pickers/Rubricator.h"
#include "server/Commands.h"
#include "worksheet/ui/DialogHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The item data role in which each list item of these dialogs keeps its rubric's MFN. Add and Mfn
// use it, and so do the see-also list's items and its tick handler.
constexpr int kRubMfnRole = Qt::UserRole;

} // namespace

TRubFragForm::TRubFragForm(QWidget *parent) : QDialog(parent) {
    setObjectName("RubFragForm");
    setWindowTitle(QStringLiteral("@24"));
    KeyLabel = new QLabel(QStringLiteral("@91"), this);
    KeyLabel->setObjectName("KeyLabel");
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName("KeyEdit");
    KeyEdit->setToolTip(QStringLiteral("Термины для выделения фрагмента Рубрикатора"));
    QFont bold = KeyEdit->font();
    bold.setBold(true);
    KeyEdit->setFont(bold);
    KeyEdit->setMinimumWidth(320);
    KeyEdit->installEventFilter(this);
    RunBitBtn = new QPushButton(QStringLiteral("@47"), this);
    RunBitBtn->setObjectName("RunBitBtn");
    RunBitBtn->setToolTip(QStringLiteral("Выполнить фрагментирование Рубрикатора"));
    RunBitBtn->setEnabled(false);
    RunBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@92"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("Отказ от фрагментирования Рубрикатора"));
    CancelBitBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RunBitBtn);
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(KeyLabel);
    layout->addWidget(KeyEdit);
    layout->addLayout(buttons);
    // Run is enabled only while the edit holds text, and Enter in an empty edit accepts nothing,
    // so the dialog is accepted with key terms in the edit.
    connect(KeyEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { RunBitBtn->setEnabled(!text.isEmpty()); });
    connect(KeyEdit, &QLineEdit::returnPressed, this, [this] {
        if (!KeyEdit->text().isEmpty())
            accept();
    });
    connect(RunBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    localizeLibraryForm(this);
}

void TRubFragForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Each showing puts the caret in the terms and selects them all: typing replaces the terms
    // kept from the last search, and Enter runs them again.
    KeyEdit->setFocus();
    KeyEdit->selectAll();
}

TRubFragForm *SharedRubFragForm() {
    // The pointer is reset when the form is destroyed, so a later call builds a new form instead
    // of returning a dangling pointer; deleteLater on aboutToQuit ends the form with the
    // application.
    static TRubFragForm *form = nullptr;
    if (!form) {
        form = new TRubFragForm;
        QObject::connect(form, &QObject::destroyed, [] { form = nullptr; });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    return form;
}

// The key terms' edit has the search edits' hot keys (F6, F7, F12).
bool TRubFragForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == KeyEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        int hotkey = key->key();
        HandleEditHotkey(KeyEdit, hotkey, key->modifiers());
        // When hotkey comes back from HandleEditHotkey as 0, the key press is consumed here; any
        // other key goes on to the edit as usual.
        if (hotkey == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

TRubSelectForm::TRubSelectForm(QWidget *parent) : QDialog(parent) {
    setObjectName("RubSelectForm");
    setWindowTitle(QStringLiteral("@717"));
    setMinimumWidth(220);
    resize(400, 260);
    SelectedRubListBox = new QListWidget(this);
    SelectedRubListBox->setObjectName("SelectedRubListBox");
    new TLeftButtonSelectsFilter(SelectedRubListBox);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    DeleteBitBtn = new QPushButton(QStringLiteral("@273"), this);
    DeleteBitBtn->setObjectName("DeleteBitBtn");
    DeleteBitBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(DeleteBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SelectedRubListBox, 1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeleteBitBtn, &QPushButton::clicked, this, &TRubSelectForm::DeleteBitBtnClick);
    // The dialog has no Cancel button: Esc closes nothing. OK and the close
    // box close it.
    KeepOpenOnEscape(this);
    // An item too long for the list shows whole as the list's hint.
    new TMouseMoveFilter(SelectedRubListBox->viewport(), [this](int x, int y) {
        ShowClippedTextHint(SelectedRubListBox, x, y, this);
    });
    // localizeLibraryForm returns the library's font size. Only a size other than 8 is applied to
    // the list; with 8 the list keeps its own font.
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(SelectedRubListBox, size);
}

void TRubSelectForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a showing that ShownByProgram accepts makes the first item current; any other show
    // event keeps the row the user left current.
    if (!ShownByProgram(event))
        return;
    if (SelectedRubListBox->count() > 0)
        SelectedRubListBox->setCurrentRow(0);
}

void TRubSelectForm::Clear() {
    SelectedRubListBox->clear();
}
int TRubSelectForm::Count() const {
    return SelectedRubListBox->count();
}
QString TRubSelectForm::Text(int index) const {
    return SelectedRubListBox->item(index)->text();
}
int TRubSelectForm::Mfn(int index) const {
    return SelectedRubListBox->item(index)->data(kRubMfnRole).toInt();
}
bool TRubSelectForm::Contains(int mfn) const {
    // A linear search by MFN, not by text, so two rubrics with the same display text still count
    // as different entries.
    for (int i = 0; i < Count(); ++i) {
        if (Mfn(i) == mfn)
            return true;
    }
    return false;
}
// Add does not check for duplicates; the see-also tick handler tests Contains before it calls Add.
void TRubSelectForm::Add(const QString &text, int mfn) {
    auto *item = new QListWidgetItem(text, SelectedRubListBox);
    item->setData(kRubMfnRole, mfn);
}
void TRubSelectForm::RemoveMfn(int mfn) {
    // Only the first item with that MFN is removed, and nothing changes when no item has it.
    for (int i = 0; i < Count(); ++i) {
        if (Mfn(i) == mfn) {
            delete SelectedRubListBox->takeItem(i);
            return;
        }
    }
}

void TRubSelectForm::DeleteBitBtnClick() {
    // With no current item nothing happens. Otherwise the item is deleted, the first remaining
    // item (if any) becomes current, and the removed MFN goes to OnDeleted when one is set.
    const int row = SelectedRubListBox->currentRow();
    if (row < 0)
        return;
    const int mfn = Mfn(row);
    delete SelectedRubListBox->takeItem(row);
    if (Count() > 0)
        SelectedRubListBox->setCurrentRow(0);
    if (OnDeleted)
        OnDeleted(mfn);
}

// selection_ is the selection dialog whose list this dialog reads and changes; this dialog does
// not own it.
TRubSeeAlsoForm::TRubSeeAlsoForm(TRubSelectForm *selection, QWidget *parent)
    : QDialog(parent), selection_(selection) {
    setObjectName("RubSeeAlsoForm");
    setWindowTitle(QStringLiteral("@719"));
    resize(420, 280);
    RubLabel = new QLabel(this);
    RubLabel->setObjectName("RubLabel");
    QFont bold = RubLabel->font();
    bold.setBold(true);
    RubLabel->setFont(bold);
    RubSeeAlsoCheckListBox = new QListWidget(this);
    RubSeeAlsoCheckListBox->setObjectName("RubSeeAlsoCheckListBox");
    new TLeftButtonSelectsFilter(RubSeeAlsoCheckListBox);
    OKBitBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    // OK is not the default button: Enter in the list closes nothing.
    OKBitBtn->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RubLabel);
    layout->addWidget(RubSeeAlsoCheckListBox, 1);
    layout->addWidget(OKBitBtn, 0, Qt::AlignRight);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog has no Cancel button: Esc closes nothing (the ticks count at
    // once). OK and the close box close it.
    KeepOpenOnEscape(this);
    // filling_ is set while FormActivate fills the list: setting each new item's check state fires
    // itemChanged, and without the guard that would add and remove entries of the selection. A
    // tick adds the rubric unless the selection already has it, and an untick removes it.
    connect(RubSeeAlsoCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (filling_)
            return;
        const int mfn = item->data(kRubMfnRole).toInt();
        const bool ticked = item->checkState() == Qt::Checked;
        if (ticked && !selection_->Contains(mfn))
            selection_->Add(item->text(), mfn);
        else if (!ticked)
            selection_->RemoveMfn(mfn);
        if (OnTicked)
            OnTicked(mfn, ticked);
    });
    if (const int size = localizeLibraryForm(this); size != 8)
        SetControlFontSize(RubSeeAlsoCheckListBox, size);
    InitNewRecord(RubricRecord);
}

void TRubSeeAlsoForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // FormActivate runs from the event queue after the show has finished, so the record read and
    // the list fill happen with the dialog already on screen.
    QMetaObject::invokeMethod(
        this, [this] { FormActivate(); }, Qt::QueuedConnection);
}

void TRubSeeAlsoForm::FormActivate() {
    // A RubricMfn of 0 means no rubric is set, and the dialog keeps whatever it showed last.
    if (RubricMfn == 0)
        return;
    // The rubric read last is kept only for the same rubricator: the picker
    // reads the tree of another rubricator afresh, whose MFNs are its own.
    if (GetRecordMfn(RubricRecord) != RubricMfn || recordDatabase_ != Database) {
        recordDatabase_ = Database;
        RequestReadRecord(Database, RubricMfn, false, RubricRecord);
        // A rubric that cannot be read leaves the dialog as it was.
        if (RubricRecord.IsEmpty() || StrToIntOrZero(RubricRecord[0]) < 0)
            return;
    }
    // The first occurrence of field 2 supplies the name in the label. Without that field the label
    // shows the message text followed by a space only.
    const int name = FindFieldOccurrence(RubricRecord, 2, 1);
    RubLabel->setText(
        MessageTable().Message(19) + QStringLiteral(" ") +
        QString::fromStdString(name < 0 ? std::string() : GetFieldValue(RubricRecord, name, {})));
    // filling_ is set before clear(), so neither the removal of the old items nor the check states
    // set on the new ones reach the tick handler.
    filling_ = true;
    RubSeeAlsoCheckListBox->clear();
    // An empty see-also expression leaves the list empty. Each hit is ticked when the selection
    // holds its MFN, so rubrics ticked earlier show as ticked again.
    const TSearchQuery expression = RubricSeeAlsoExpression(RubricRecord);
    if (!expression.IsEmpty()) {
        for (const TRubricHit &hit : SearchRubrics(Database, expression)) {
            auto *item = new QListWidgetItem(QString::fromStdString(hit.DisplayText()),
                                             RubSeeAlsoCheckListBox);
            item->setData(kRubMfnRole, hit.Mfn);
            item->setCheckState(selection_->Contains(hit.Mfn) ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}
