/*
 * Lets the user tick any number of terms from a server dictionary shown a page at a time,
 * collecting one value per tick in SelectedValues. FormAfterShow, queued after a show the program
 * requests, takes the database, prefix and format from InputParam and creates pager_ through
 * MakeTermPager to fill the grid's rows. ChosenTerms holds the ticked terms as shown, and each
 * SelectedValues line carries as its object the index of its term there; ToggleRow and
 * deleteValues keep those indices in step. Moves by keys, buttons or scroll bar pass through
 * scroll and moved, which sync the bar and redraw the ticks from ChosenTerms. Values and the
 * joined result are UTF-8.
 */
#include "entry/ui/MultiTrmFormMy.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/TickDelegate.h"
#include "entry/ValueChoice.h"
#include "entry/ui/EntryGridLook.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TMultiTrmFormMy *MultiTrmFormMy = nullptr;

namespace {

// True only while a wait form exists and reports a request running; moves, resizes and key
// searches are then skipped.
bool trmRequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// The tick column: its title cell shows the OK button's picture stretched
// over it, the rows below their ticks as tick boxes.
class TTickColumnDelegate : public TPictureCellDelegate {
public:
    explicit TTickColumnDelegate(QObject *parent)
        : TPictureCellDelegate(parent), ticks_(new TTickDelegate(this)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // Data rows are drawn as tick boxes by the inner delegate.
        if (index.row() != 0) {
            ticks_->paint(painter, option, index);
            return;
        }
        paintWithoutText(painter, option, index);
        const QWidget *widget = option.widget;
        // Without a widget in the option the application style gives the icon.
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QIcon ok = style->standardIcon(QStyle::SP_DialogOkButton, nullptr, widget);
        painter->drawPixmap(option.rect, ok.pixmap(option.rect.size()));
    }

private:
    TTickDelegate *ticks_;
};

} // namespace

TMultiTRMSelectFormMy::TMultiTRMSelectFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiTRMSelectFormMy");
    setWindowTitle(QStringLiteral("@717"));
    TRMSelectListBox = new QListWidget(this);
    TRMSelectListBox->setObjectName("TRMSelectListBox");
    TRMSelectListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the left button changes the selection: the values Delete removes
    // stay the ones the user selected.
    new TLeftButtonSelectsFilter(TRMSelectListBox);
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
    layout->addWidget(TRMSelectListBox, 1);
    layout->addLayout(buttons);
    connect(OKBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Passes the positions of the selected rows in ascending order, since one value can occur
    // twice; nothing is called when none is selected.
    connect(DeleteBitBtn, &QPushButton::clicked, this, [this] {
        std::vector<int> indices;
        for (int i = 0; i < TRMSelectListBox->count(); ++i)
            if (TRMSelectListBox->item(i)->isSelected())
                indices.push_back(i);
        if (OnDelete && !indices.empty())
            OnDelete(indices);
    });
    KeepOpenOnEscape(this); // no Cancel button: Esc closes nothing; OK and the close box do
    localizeForm(this);
}

// The values are UTF-8, unlike in the menu picker's list.
void TMultiTRMSelectFormMy::Fill(const TStringList &values) {
    TRMSelectListBox->clear();
    for (int i = 0; i < values.Count(); ++i)
        TRMSelectListBox->addItem(utf8ToWide(values[i]));
}

// Builds a four-column grid (tick, two text columns, last stretched) beside its own scroll bar and
// step buttons, over the key field and buttons.
TMultiTrmFormMy::TMultiTrmFormMy(QWidget *parent) : QDialog(parent) {
    setObjectName("MultiTrmFormMy");
    resize(560, 460);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // Rows are found by key only through KeyEdit, and made current by the
    // left button only: what Insert ticks is the row the user chose.
    TRMStringGrid = new TListStringGrid(Panel1);
    TRMStringGrid->setObjectName("TRMStringGrid");
    new TLeftButtonSelectsFilter(TRMStringGrid);
    TRMStringGrid->SetColCount(4);
    TRMStringGrid->SetRowCount(2);
    TRMStringGrid->SetFixedRows(1);
    TRMStringGrid->SetFixedCellsKeepCurrent(true);
    TRMStringGrid->verticalHeader()->hide();
    TRMStringGrid->horizontalHeader()->hide();
    TRMStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TRMStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TRMStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid holds only the pager's window of terms; TRMScrollBar stands for the whole
    // dictionary instead.
    TRMStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TRMStringGrid->setToolTip(QStringLiteral("@585"));
    TRMStringGrid->setColumnWidth(0, 24);
    // The ticks ("0" or "1") are drawn as tick boxes, under the OK picture.
    TRMStringGrid->setItemDelegateForColumn(0, new TTickColumnDelegate(TRMStringGrid));
    TRMStringGrid->setColumnWidth(1, 49);
    TRMStringGrid->setColumnWidth(2, 360);
    TRMStringGrid->horizontalHeader()->setStretchLastSection(true);
    TRMStringGrid->SetCellText(1, 0, QStringLiteral("@709"));
    TRMStringGrid->SetCellText(2, 0, QStringLiteral("@176"));
    TRMStringGrid->installEventFilter(this);

    PanelTRMScrollBar = new QWidget(Panel1);
    PanelTRMScrollBar->setObjectName("PanelTRMScrollBar");
    TRMScrollBar = new QScrollBar(Qt::Vertical, PanelTRMScrollBar);
    TRMScrollBar->setObjectName("TRMScrollBar");
    TRMPrevButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMPrevButton->setObjectName("TRMPrevButton");
    TRMPrevButton->setArrowType(Qt::UpArrow);
    TRMNextButton = new TLoopSpeedButtonEx(PanelTRMScrollBar);
    TRMNextButton->setObjectName("TRMNextButton");
    TRMNextButton->setArrowType(Qt::DownArrow);
    auto *bar = new QVBoxLayout(PanelTRMScrollBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(TRMPrevButton);
    bar->addWidget(TRMScrollBar, 1);
    // The stretch keeps the down button at the bottom when the bar is hidden.
    bar->addStretch();
    bar->addWidget(TRMNextButton);
    auto *panel1 = new QHBoxLayout(Panel1);
    panel1->setContentsMargins(0, 0, 0, 0);
    panel1->addWidget(TRMStringGrid, 1);
    panel1->addWidget(PanelTRMScrollBar);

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
    auto *cnt = new QHBoxLayout(CntPanel);
    cnt->addWidget(KeyLabel);
    cnt->addWidget(KeyEdit, 1);
    cnt->addWidget(SelectedBitBtn);
    cnt->addWidget(OKBitBtn);
    cnt->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addWidget(CntPanel);

    SelectForm = new TMultiTRMSelectFormMy(this);
    SelectForm->OnDelete = [this](const std::vector<int> &indices) { deleteValues(indices); };

    connect(OKBitBtn, &QPushButton::clicked, this, &TMultiTrmFormMy::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectedBitBtn, &QPushButton::clicked, this, &TMultiTrmFormMy::SelectedBitBtnClick);
    connect(KeyEdit, &QLineEdit::textEdited, this, &TMultiTrmFormMy::KeyEditChange);
    connect(TRMPrevButton, &QToolButton::clicked, this, [this] { scroll(TTermPager::LineUp); });
    connect(TRMNextButton, &QToolButton::clicked, this, [this] { scroll(TTermPager::LineDown); });
    // The bar's actions arrive with their code and position and go to scroll.
    ConnectTermScrollBar(TRMScrollBar, this,
                         [this](int code, int position) { scroll(code, position); });
    connect(TRMStringGrid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row >= 1 && column == 0)
            ToggleRow(row);
    });
    new TLeftDoubleClick(TRMStringGrid, [this](const QModelIndex &index) {
        if (index.row() >= 1 && index.column() != 0)
            ToggleRow(index.row());
    });
    localizeForm(this);
}

void TMultiTrmFormMy::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!ShownByProgram(event))
        return;
    // The data rows are blanked and the bar reset without signals, so nothing scrolls before the
    // dictionary is read.
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r)
        for (int c = 0; c < TRMStringGrid->ColCount(); ++c)
            TRMStringGrid->SetCellText(c, r, QString());
    {
        const QSignalBlocker block(TRMScrollBar);
        TRMScrollBar->setValue(0);
    }
    // Until FormAfterShow sets it again, resizes lay nothing out.
    shown_ = false;
    // The dictionary is read once the window is on screen.
    QTimer::singleShot(0, this, &TMultiTrmFormMy::FormAfterShow);
}

void TMultiTrmFormMy::FormAfterShow() {
    // The dialog may have closed before the timer fired.
    if (!isVisible())
        return;
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // InputParam reads as database,prefix,format: "ABC,T,F1" gives database "ABC", prefix "T" and
    // format "F1"; "ABC,T" leaves the format empty, and further commas stay in the format.
    const std::size_t first = InputParam.find(',');
    database_ = cp1251UpperCase(InputParam.substr(0, first));
    if (database_.empty() && CurrentDatabase)
        database_ = CurrentDatabase();
    // An unknown database shows message 383 with the name and closes the dialog as cancelled.
    if (KnownDatabase && !KnownDatabase(database_)) {
        msgbox::error(MessageCaption(140, false),
                      MessageTable().Message(383) + QStringLiteral(" - ") + AnsiToWide(database_));
        reject();
        return;
    }
    prefix_.clear();
    format_.clear();
    if (first != std::string::npos) {
        const std::size_t second = InputParam.find(',', first + 1);
        prefix_ = InputParam.substr(first + 1, second - first - 1);
        if (second != std::string::npos)
            format_ = InputParam.substr(second + 1);
    }
    // Without DictionFast the list runs fast: step buttons only, no scroll bar.
    const bool fast = DictionFast ? DictionFast() : true;
    TRMScrollBar->setVisible(!fast);
    TRMPrevButton->setVisible(fast);
    TRMNextButton->setVisible(fast);
    pager_.reset();
    if (MakeTermPager)
        pager_ = MakeTermPager(TRMStringGrid, 1, DictionPortion ? DictionPortion() : 3, fast);
    const QString key =
        SelectedValues.Count() > 0 ? utf8ToWide(SelectedValues[0]).left(28) : QString();
    shown_ = true;
    // The layout runs before the key is set, because moved() empties KeyEdit.
    layoutList();
    KeyEdit->setText(key);
    if (!key.isEmpty())
        KeyEditChange(key);
    updateSelectedCaption();
    KeyEdit->setFocus();
}

// The rows fitted to the grid's height and the view reset, with the term
// that was first in view kept there.
void TMultiTrmFormMy::layoutList() {
    // Read before FitGridRows, which may change the rows.
    const QString firstShown = TRMStringGrid->Cells(2, 1);
    FitGridRows(TRMStringGrid);
    if (pager_) {
        pager_->Reset(database_, AnsiToUtf8Text(prefix_));
        if (!firstShown.isEmpty())
            pager_->Locate(wideToUtf8(firstShown));
    }
    TRMStringGrid->FocusCell(2, 1);
    // moved() syncs the bar and ticks to the new view.
    moved();
}

void TMultiTrmFormMy::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Skipped before FormAfterShow has set things up and while a request runs.
    if (shown_ && isVisible() && !trmRequestRunning())
        layoutList();
}

void TMultiTrmFormMy::KeyEditChange(const QString &text) {
    const bool fast = DictionFast ? DictionFast() : true;
    // In slow mode the key only moves the list while the scroll bar is enabled. The bar is set
    // with signals blocked so it does not scroll again, and moved() is not called, so KeyEdit
    // keeps what was typed.
    if (pager_ && !trmRequestRunning() && (fast || TRMScrollBar->isEnabled())) {
        pager_->Locate(wideToUtf8(text));
        const TTermPagerBar bar = pager_->Bar();
        const QSignalBlocker block(TRMScrollBar);
        TRMScrollBar->setValue(bar.Position);
        TRMPrevButton->setEnabled(bar.PrevEnabled);
        TRMNextButton->setEnabled(bar.NextEnabled);
    }
    // The ticks are redrawn even when nothing moved.
    refreshTicks();
}

// Lines and pages, from the keys, the step buttons or the scroll bar, move as
// the main window's term lists move, so that Page Down shows the last row's
// term at the top also on the list's last page; the bar's other moves go to
// its position.
void TMultiTrmFormMy::scroll(int code, int position) {
    // Ignored while a request runs or the pager is still reading.
    if (!pager_ || trmRequestRunning() || pager_->Reading())
        return;
    if (code >= TTermPager::LineUp && code <= TTermPager::PageDown)
        pager_->Move(code);
    else
        pager_->Scroll(code, position);
    moved();
}

// The scroll bar and buttons follow the view, the ticks are refreshed and the
// key field is emptied without moving the list.
void TMultiTrmFormMy::moved() {
    // Without a pager the bar falls back to a default-constructed state.
    const TTermPagerBar bar = pager_ ? pager_->Bar() : TTermPagerBar();
    {
        const QSignalBlocker block(TRMScrollBar);
        TRMScrollBar->setRange(bar.Min, bar.Max);
        TRMScrollBar->setSliderPosition(bar.Position);
        TRMScrollBar->setValue(bar.Position);
        TRMScrollBar->setEnabled(bar.Enabled);
    }
    TRMPrevButton->setEnabled(bar.PrevEnabled);
    TRMNextButton->setEnabled(bar.NextEnabled);
    refreshTicks();
    // clear() emits no textEdited, so emptying the field searches nothing.
    KeyEdit->clear();
}

void TMultiTrmFormMy::refreshTicks() {
    for (int r = 1; r < TRMStringGrid->RowCount(); ++r) {
        // A row with empty column 1 ends the filled rows.
        if (TRMStringGrid->Cells(1, r).isEmpty())
            break;
        const std::string term = UpperCaseUtf8(wideToUtf8(TRMStringGrid->Cells(2, r)));
        bool chosen = false;
        for (int i = 0; i < ChosenTerms.Count() && !chosen; ++i)
            chosen = UpperCaseUtf8(ChosenTerms[i]) == term;
        TRMStringGrid->SetCellText(0, r, chosen ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// The value of a ticked term (UTF-8, as the grid shows it): the term itself, or
// with a format the line of the server's answer that the third "#" part of its
// first line selects, kept as the server gave it so that no letter is lost; the
// term when the answer is short.
std::string TMultiTrmFormMy::termValue(const std::string &term) {
    if (format_.empty())
        return term;
    TStringList answer;
    // One term is requested; any answer count other than 1 falls back to the term.
    if (RequestTermsFormatted(database_, TDictionaryTerm::Of(AnsiToUtf8Text(prefix_), term), 1,
                              format_, answer) != 1)
        return term;
    const std::string value = FormattedTermValue(answer);
    return value.empty() ? term : value;
}

void TMultiTrmFormMy::ToggleRow(int row) {
    // Ignores the header, rows past the grid and blank rows.
    if (row < 1 || row >= TRMStringGrid->RowCount() || TRMStringGrid->Cells(2, row).isEmpty())
        return;
    // The term is kept as shown: the 8-bit code page would turn the letters it
    // lacks into "?", in the value and in the comparisons.
    const std::string term = wideToUtf8(TRMStringGrid->Cells(2, row));
    if (TRMStringGrid->Cells(0, row) == QStringLiteral("1")) {
        TRMStringGrid->SetCellText(0, row, QStringLiteral("0"));
        const std::string upper = UpperCaseUtf8(term);
        int index = -1;
        // The first chosen term equal to this one without regard to case is removed.
        for (int i = 0; i < ChosenTerms.Count() && index < 0; ++i)
            if (UpperCaseUtf8(ChosenTerms[i]) == upper)
                index = i;
        if (index >= 0) {
            ChosenTerms.Delete(index);
            // Going from the end keeps unvisited indices valid. E.g. terms [A,B,C] with value
            // objects [0,1,2]: unticking B gives terms [A,C] and objects [0,1].
            for (int i = SelectedValues.Count() - 1; i >= 0; --i) {
                const int object = SelectedValues.Objects(i);
                if (object == index)
                    SelectedValues.Delete(i);
                else if (object > index)
                    SelectedValues.PutObject(i, object - 1);
            }
        }
    } else {
        TRMStringGrid->SetCellText(0, row, QStringLiteral("1"));
        ChosenTerms.Append(term);
        // The value's object is the new term's index; termValue may ask the server.
        SelectedValues.AddObject(termValue(term), ChosenTerms.Count() - 1);
    }
    updateSelectedCaption();
}

// Removes the values at the indices; a term no remaining value refers to
// leaves the chosen terms and the higher objects are lowered.
void TMultiTrmFormMy::deleteValues(const std::vector<int> &indices) {
    std::vector<bool> marked(SelectedValues.Count(), false);
    // Positions outside SelectedValues are ignored.
    for (int i : indices)
        if (i >= 0 && i < SelectedValues.Count())
            marked[i] = true;
    // Terms go from the highest, so lowering the objects of higher terms never touches a term
    // still to be checked. E.g. objects [0,0,1] with position 1 marked keeps both terms; with
    // position 2 marked, term 1 leaves.
    for (int term = ChosenTerms.Count() - 1; term >= 0; --term) {
        bool referred = false;
        for (int i = 0; i < SelectedValues.Count() && !referred; ++i)
            referred = !marked[i] && SelectedValues.Objects(i) == term;
        if (referred)
            continue;
        ChosenTerms.Delete(term);
        for (int i = 0; i < SelectedValues.Count(); ++i)
            if (SelectedValues.Objects(i) > term)
                SelectedValues.PutObject(i, SelectedValues.Objects(i) - 1);
    }
    // Marked values go from the end, so the remaining marks keep their positions.
    for (int i = SelectedValues.Count() - 1; i >= 0; --i)
        if (marked[i])
            SelectedValues.Delete(i);
    refreshTicks();
    updateSelectedCaption();
    SelectForm->Fill(SelectedValues);
}

void TMultiTrmFormMy::updateSelectedCaption() {
    SelectedBitBtn->setText(MessageTable().Message(710) + QStringLiteral(" (") +
                            QString::number(SelectedValues.Count()) + QStringLiteral(")"));
}

void TMultiTrmFormMy::SelectedBitBtnClick() {
    // With nothing ticked the button does nothing.
    if (SelectedValues.Count() == 0)
        return;
    SelectForm->Fill(SelectedValues);
    SelectForm->exec();
}

void TMultiTrmFormMy::OKBitBtnClick() {
    // With nothing ticked, OK leaves the dialog open.
    if (SelectedValues.Count() == 0)
        return;
    if (!ResultFormat.empty()) {
        // The values are UTF-8; the result format's texts join them in UTF-8 too.
        const std::string joined = JoinChosenValues(AnsiToUtf8Text(ResultFormat), SelectedValues);
        SelectedValues.Clear();
        SelectedValues.Append(joined);
    }
    accept();
}

bool TMultiTrmFormMy::eventFilter(QObject *watched, QEvent *event) {
    if (watched == TRMStringGrid && event->type() == QEvent::KeyPress) {
        const int row = TRMStringGrid->Row();
        // last is the grid's last data row.
        const int last = TRMStringGrid->RowCount() - 1;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Insert:
            ToggleRow(row);
            // The field is emptied, as after a move, because the row is now the user's own choice.
            KeyEdit->clear();
            return true;
        case Qt::Key_PageUp:
            scroll(TTermPager::PageUp);
            return true;
        case Qt::Key_PageDown:
            scroll(TTermPager::PageDown);
            return true;
        case Qt::Key_Up:
            // Up on the first data row, and Down on the last, scroll the dictionary by a line;
            // elsewhere the grid moves its current row itself.
            if (row <= 1) {
                scroll(TTermPager::LineUp);
                return true;
            }
            break;
        case Qt::Key_Down:
            if (row >= last) {
                scroll(TTermPager::LineDown);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
