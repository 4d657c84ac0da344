/*
 * Shows the lines of a menu file as code and explanation pairs in a grid with a tick column, and
 * collects the codes the user ticks in SelectedValues, in ticking order. FormShow runs on a show
 * the program requests: it parses InputParam, reads the file from the server, may sort the pairs
 * and fills the grid, after which rows_ mirrors the data rows from grid row 1 on. Clicks, double
 * clicks and Insert all tick through ToggleRow. The secondary TMultiMNUSelectFormMy lists
 * SelectedValues and reports each removed code through OnDelete, which also unticks a matching
 * row. OKBitBtnClick may join the values into one line with ResultFormat before accepting.
 */
#include "entry/ui/MultiMnuFormMy.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/MessageTable.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "controls/WindowHelpers.h"
#include "entry/ValueChoice.h"
#include "server/ServerFiles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

TMultiMnuFormMy *MultiMnuFormMy = nullptr;

// Builds the list of chosen values with multiple selection. OK accepts, and Delete hands each
// selected text, turned back to 8-bit, to OnDelete.
TMultiMNUSelectFormMy::TMultiMNUSelectFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiMNUSelectFormMy");
    setWindowTitle(QStringLiteral("@717"));
    MNUSelectListBox = new QListWidget(this);
    MNUSelectListBox->setObjectName("MNUSelectListBox");
    MNUSelectListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the left button changes the selection: the values Delete removes
    // stay the ones the user selected.
    new TLeftButtonSelectsFilter(MNUSelectListBox);
    OKBitBtn = new QPushButton(QStringLiteral("@90"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    DeleteBitBtn = new QPushButton(QStringLiteral("@273"), this);
    DeleteBitBtn->setObjectName("DeleteBitBtn");
    // Neither is the default button: Enter in the list clicks nothing.
    for (QPushButton *button : {OKBitBtn, DeleteBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKBitBtn);
    buttons->addStretch();
    buttons->addWidget(DeleteBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MNUSelectListBox, 1);
    layout->addLayout(buttons);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DeleteBitBtn, &QPushButton::clicked, this, [this] {
        // The codes are taken first: each removal fills the list again.
        std::vector<std::string> codes;
        for (const QListWidgetItem *item : MNUSelectListBox->selectedItems())
            codes.push_back(WideToAnsi(item->text()));
        for (const std::string &code : codes)
            if (OnDelete)
                OnDelete(code);
    });
    // The list has no Cancel button: Esc closes nothing. OK and the close
    // box close it.
    KeepOpenOnEscape(this);
    localizeForm(this);
}

// Replaces the list with the values in their order, each 8-bit line converted to wide text, so
// list row i shows value i.
void TMultiMNUSelectFormMy::Fill(const TStringList &values) {
    MNUSelectListBox->clear();
    for (int i = 0; i < values.Count(); ++i)
        MNUSelectListBox->addItem(AnsiToWide(values[i]));
}

// Builds a three-column grid (tick, code, explanation) with header row 0 and data from row 1, and
// a bottom panel holding the key field and the buttons.
TMultiMnuFormMy::TMultiMnuFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiMnuFormMy");
    resize(540, 440);
    // Rows are found by key only through KeyEdit, and made current by the
    // left button only: what Insert ticks is the row the user chose.
    MNUStringGrid = new TListStringGrid(this);
    MNUStringGrid->setObjectName("MNUStringGrid");
    new TLeftButtonSelectsFilter(MNUStringGrid);
    MNUStringGrid->SetColCount(3);
    // Header plus one blank data row, so the grid has a data row even before FormShow fills it.
    MNUStringGrid->SetRowCount(2);
    MNUStringGrid->SetFixedRows(1);
    MNUStringGrid->SetFixedCellsKeepCurrent(true);
    MNUStringGrid->verticalHeader()->hide();
    MNUStringGrid->horizontalHeader()->hide();
    MNUStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MNUStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MNUStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MNUStringGrid->setToolTip(QStringLiteral("Список возможных значений текущего элемента данных"));
    MNUStringGrid->setColumnWidth(0, 24);
    // The ticks ("0" or "1") are drawn as tick boxes.
    MNUStringGrid->setItemDelegateForColumn(0, new TTickDelegate(MNUStringGrid));
    MNUStringGrid->SetCellText(1, 0, QStringLiteral("@112"));
    MNUStringGrid->SetCellText(2, 0, QStringLiteral("@177"));
    // The grid filter catches Insert (see eventFilter).
    MNUStringGrid->installEventFilter(this);
    // The explanation column follows the grid's width.
    MNUStringGrid->viewport()->installEventFilter(this);

    CntPanel = new QWidget(this);
    CntPanel->setObjectName("CntPanel");
    KeyLabel = new QLabel(QStringLiteral("@15"), CntPanel);
    KeyLabel->setObjectName("KeyLabel");
    KeyEdit = new QLineEdit(CntPanel);
    KeyEdit->setObjectName("KeyEdit");
    KeyEdit->setMaxLength(28);
    KeyEdit->setToolTip(QStringLiteral("@382"));
    OKBitBtn = new QPushButton(QStringLiteral("@311"), CntPanel);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), CntPanel);
    CancelBitBtn->setObjectName("CancelBitBtn");
    SelectedBitBtn = new QPushButton(CntPanel);
    SelectedBitBtn->setObjectName("SelectedBitBtn");
    auto *panel = new QHBoxLayout(CntPanel);
    panel->addWidget(KeyLabel);
    panel->addWidget(KeyEdit, 1);
    panel->addWidget(SelectedBitBtn);
    panel->addWidget(OKBitBtn);
    panel->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MNUStringGrid, 1);
    layout->addWidget(CntPanel);

    SelectForm = new TMultiMNUSelectFormMy(this);
    SelectForm->OnDelete = [this](const std::string &code) {
        // One value goes, and one ticked row of its code with it: a menu may
        // hold a code twice, and the ticks must still match the values kept.
        const int i = SelectedValues.IndexOf(code);
        // A code that is not found changes nothing, but the caption and the list are still
        // refreshed below.
        if (i >= 0) {
            const std::string upper = cp1251UpperCase(SelectedValues[i]);
            SelectedValues.Delete(i);
            // rows_.size() is the number of data rows, so r runs over rows 1..N; only the first
            // ticked row whose code matches without regard to case (cp1251 upper case) is
            // unticked.
            for (int r = 1; r <= static_cast<int>(rows_.size()); ++r) {
                if (MNUStringGrid->Cells(0, r) == QStringLiteral("1") &&
                    cp1251UpperCase(WideToAnsi(MNUStringGrid->Cells(1, r))) == upper) {
                    MNUStringGrid->SetCellText(0, r, QStringLiteral("0"));
                    break;
                }
            }
        }
        updateSelectedCaption();
        // The list is refilled at once, so the dialog that is still open shows the value gone.
        SelectForm->Fill(SelectedValues);
    };

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiMnuFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TMultiMnuFormMy::SelectedBitBtnClick);
    connect(KeyEdit, &QLineEdit::textEdited, this, &TMultiMnuFormMy::keySearch);
    // A single click toggles only on the tick column; elsewhere it only makes the row current.
    connect(MNUStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row >= 1 && column == 0)
            ToggleRow(row);
    });
    // On the tick column the double click's first click has toggled the row
    // already, so it ends toggled once, as elsewhere on the row.
    new TLeftDoubleClick(MNUStringGrid, [this](const QModelIndex &index) {
        if (index.row() >= 1 && index.column() != 0)
            ToggleRow(index.row());
    });
    localizeForm(this);
}

void TMultiMnuFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only shows that ShownByProgram accepts reload the menu; other show events leave the grid and
    // the ticks as they are.
    if (ShownByProgram(event))
        FormShow();
}

void TMultiMnuFormMy::FormShow() {
    // Without CurrentDatabase the parser gets an empty database name.
    const std::string database = CurrentDatabase ? CurrentDatabase() : std::string();
    const TMenuParameter menu = ParseMultiMenuParameter(database, InputParam);
    // 0 leaves file order, 1 sorts by code, any other value sorts by explanation.
    sortColumn_ = menu.SearchColumn;
    TStringList lines;
    // With no file name, lines stays empty and the grid gets no rows.
    if (!menu.Name.empty())
        GetServerTextFile(menu.PathCode, menu.Database, menu.Name, lines);
    const TStringList kept = MenuLinesBeforeEnd(lines, TMenuEnd::EndLineOrEofMark);
    rows_.clear();
    // Lines pair up as code, then explanation; an odd last line has no partner and is dropped,
    // e.g. 5 kept lines give 2 rows.
    for (int i = 0; i + 1 < kept.Count(); i += 2)
        rows_.push_back({kept[i], kept[i + 1]});
    if (sortColumn_ != 0) {
        // The stable sort keeps file order among pairs whose upper-cased keys are equal.
        std::stable_sort(rows_.begin(), rows_.end(), [this](const Pair &a, const Pair &b) {
            return cp1251UpperCase(sortColumn_ == 1 ? a.code : a.text) <
                   cp1251UpperCase(sortColumn_ == 1 ? b.code : b.text);
        });
    }
    // One header row plus the data rows, never fewer than one data row: 3 pairs give 4 grid rows,
    // none gives 2.
    MNUStringGrid->SetRowCount(std::max<int>(rows_.size(), 1) + 1);
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        // Every row starts unticked; SelectedValues is not touched here.
        MNUStringGrid->SetCellText(0, r + 1, QStringLiteral("0"));
        MNUStringGrid->SetCellText(1, r + 1, AnsiToWide(rows_[r].code));
        MNUStringGrid->SetCellText(2, r + 1, AnsiToWide(rows_[r].text));
    }
    if (rows_.empty()) {
        // Clears what an earlier show left in the one blank row.
        for (int c = 0; c < 3; ++c)
            MNUStringGrid->SetCellText(c, 1, QString());
    }
    MNUStringGrid->resizeColumnToContents(1);
    MNUStringGrid->setColumnWidth(1, MNUStringGrid->columnWidth(1) + 2);
    // A long explanation scrolls sideways.
    FitTextColumnToRest(MNUStringGrid, 2);
    MNUStringGrid->FocusCell(1, 1);
    // The key field is only offered on a sorted menu, since MenuKeyRow searches the sort column.
    const bool sorted = sortColumn_ != 0;
    KeyLabel->setVisible(sorted);
    KeyEdit->setVisible(sorted);
    KeyEdit->clear();
    updateSelectedCaption();
}

void TMultiMnuFormMy::ToggleRow(int row) {
    // The header row, and the blank row of an empty menu, are ignored.
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return;
    const std::string code = WideToAnsi(MNUStringGrid->Cells(1, row));
    if (MNUStringGrid->Cells(0, row) == QStringLiteral("1")) {
        MNUStringGrid->SetCellText(0, row, QStringLiteral("0"));
        const std::string upper = cp1251UpperCase(code);
        // Unticking removes the first value whose upper-cased form matches the row's code.
        for (int i = 0; i < SelectedValues.Count(); ++i) {
            if (cp1251UpperCase(SelectedValues[i]) == upper) {
                SelectedValues.Delete(i);
                break;
            }
        }
    } else {
        MNUStringGrid->SetCellText(0, row, QStringLiteral("1"));
        SelectedValues.Append(code);
    }
    updateSelectedCaption();
}

void TMultiMnuFormMy::updateSelectedCaption() {
    // The text of message 710 followed by the count in parentheses, e.g. " (3)" for three values.
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedValues.Count()) + QStringLiteral(")"));
}

void TMultiMnuFormMy::keySearch(const QString &text) {
    // MenuKeyRow returns a 0-based index into the pairs in grid order, or a negative value when
    // nothing matches, which leaves the current row as it was.
    std::vector<TMenuRow> rows;
    for (const Pair &p : rows_)
        rows.push_back({p.code, p.text});
    const int row = MenuKeyRow(rows, sortColumn_, WideToAnsi(text));
    if (row >= 0)
        MNUStringGrid->FocusCell(1, row + 1);
}

void TMultiMnuFormMy::SelectedBitBtnClick() {
    // With nothing ticked the button does nothing. Removals happen while the list is open, through
    // OnDelete.
    if (SelectedValues.Count() == 0)
        return;
    SelectForm->Fill(SelectedValues);
    SelectForm->exec();
}

void TMultiMnuFormMy::OKBitBtnClick() {
    // With nothing ticked, OK leaves the dialog open.
    if (SelectedValues.Count() == 0)
        return;
    if (!ResultFormat.empty()) {
        const std::string joined = JoinChosenValues(ResultFormat, SelectedValues);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

bool TMultiMnuFormMy::eventFilter(QObject *watched, QEvent *event) {
    if (watched == MNUStringGrid->viewport() && event->type() == QEvent::Resize)
        FitTextColumnToRest(MNUStringGrid, 2);
    if (watched == MNUStringGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert) {
        // Insert toggles the current row and is consumed, so the grid never sees it.
        ToggleRow(MNUStringGrid->Row());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
