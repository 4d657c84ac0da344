/*
 * A dialog that shows the 224 characters of a code page (codes 32 to 255) in a fixed grid, lets
 * the user gather chosen ones into BufEdit, and on OK puts that text into Target. FillGrid is the
 * one place the grid is filled: it records codePage_ and gives each cell its glyph and its byte
 * code. The code page comes from the language combo or, while "По клавиатуре" is checked, from a
 * 10 ms timer that follows the keyboard layout. A filter on the grid's viewport shows a zoomed
 * copy of the current cell while a button is held. done clears Target on every close, so Target
 * must be set before each showing.
 */
#include "UnicodeForm.h"

#include "common/CodePages.h"
#include "common/KeyboardLayout.h"
#include "controls/LeftDoubleClick.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TUnicodeForm *UnicodeForm = nullptr;

namespace {

// 32 columns by 7 rows give 224 cells, one per code from 32 to 255; kCell is each cell's side in
// pixels.
constexpr int kColumns = 32;
constexpr int kRows = 7;
constexpr int kCell = 16;

// The combo's items in this order; item 0 (1251) is also the fallback when keyboard mode is left
// with no item selected.
const struct {
    const char *name;
    int codePage;
} kCodePages[] = {
    {"Русский", 1251},       {"Западная Европа", 1252}, {"Центральная Европа", 1250},
    {"Прибалтийские", 1257}, {"Греческий", 1253},       {"Иврит", 1255},
    {"Арабский", 1256},
};

} // namespace

TUnicodeForm::TUnicodeForm(QWidget *parent) : QDialog(parent) {
    setObjectName("UnicodeForm");
    setWindowTitle("@866");
    const QFont unicodeFont("Arial Unicode MS");

    BufEdit = new QLineEdit(this);
    BufEdit->setObjectName("BufEdit");
    BufEdit->setFont(unicodeFont);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("+");
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    LanguageComboBox = new QComboBox(this);
    LanguageComboBox->setObjectName("LanguageComboBox");
    for (const auto &cp : kCodePages)
        LanguageComboBox->addItem(QString::fromUtf8(cp.name), cp.codePage);
    KeyBoardCheckBox = new QCheckBox(QStringLiteral("По клавиатуре"), this);
    KeyBoardCheckBox->setObjectName("KeyBoardCheckBox");

    UnicodeStringGrid = new TListStringGrid(this);
    UnicodeStringGrid->setObjectName("UnicodeStringGrid");
    UnicodeStringGrid->SetColCount(kColumns);
    UnicodeStringGrid->SetRowCount(kRows);
    UnicodeStringGrid->setFont(unicodeFont);
    UnicodeStringGrid->horizontalHeader()->setMinimumSectionSize(kCell);
    UnicodeStringGrid->horizontalHeader()->setDefaultSectionSize(kCell);
    UnicodeStringGrid->verticalHeader()->setMinimumSectionSize(kCell);
    UnicodeStringGrid->verticalHeader()->setDefaultSectionSize(kCell);
    UnicodeStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UnicodeStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 32 × 16 = 512 pixels plus the frame on both sides; with the scroll bars off, every cell must
    // fit inside this size.
    UnicodeStringGrid->setFixedSize(kColumns * kCell + 2 * UnicodeStringGrid->frameWidth(),
                                    kRows * kCell + 2 * UnicodeStringGrid->frameWidth());
    // Mouse events reach the viewport, not the grid itself, so the filter is installed there.
    UnicodeStringGrid->viewport()->installEventFilter(this);

    // A child of the viewport, so that it shares the coordinates CellRect gives.
    ZoomPanel = new QWidget(UnicodeStringGrid->viewport());
    ZoomPanel->setObjectName("ZoomPanel");
    ZoomPanel->setAutoFillBackground(true);
    ZoomPanel->resize(48, 60);
    ZoomLabel = new QLabel(ZoomPanel);
    ZoomLabel->setObjectName("ZoomLabel");
    ZoomLabel->setAlignment(Qt::AlignCenter);
    ZoomLabel->setGeometry(0, 0, 48, 60);
    ZoomPanel->hide();

    OKBitBtn = new QPushButton(QStringLiteral("Ввод"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setDefault(true);
    CancelBitBtn = new QPushButton(QStringLiteral("Отменить"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);

    auto *top = new QHBoxLayout;
    top->addWidget(BufEdit, 1);
    top->addWidget(SpeedButton1);
    top->addWidget(LanguageComboBox);
    top->addWidget(KeyBoardCheckBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(UnicodeStringGrid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpeedButton1, &QToolButton::clicked, this, &TUnicodeForm::AddCurrentChar);
    new TLeftDoubleClick(UnicodeStringGrid, [this](const QModelIndex &) { AddCurrentChar(); });
    // textChanged does not fire for the edit's initial empty text, so OK is also disabled by hand
    // below and on each show.
    connect(BufEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { OKBitBtn->setEnabled(!text.isEmpty()); });
    // activated fires only on a user's choice, so selectCodePageItem's programmatic changes do not
    // refill the grid.
    connect(LanguageComboBox, &QComboBox::activated, this, &TUnicodeForm::LanguageComboBoxChange);
    connect(KeyBoardCheckBox, &QCheckBox::clicked, this, &TUnicodeForm::KeyBoardCheckBoxClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TUnicodeForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TUnicodeForm::Timer1Timer);

    localizeForm(this);
    OKBitBtn->setEnabled(false);
    // Matches codePage_'s default and the combo's first item.
    FillGrid(1251);
}

void TUnicodeForm::FillGrid(int codePage) {
    codePage_ = codePage;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // For example, r = 3, c = 1 gives 3 × 32 + 1 + 32 = 129; the last cell, r = 6, c = 31,
            // gives 255.
            const int code = r * kColumns + c + 32;
            // The one control code of the grid, DEL, shows (and is taken as)
            // its glyph character, as every code page's glyph table gives it.
            const QChar shown =
                code == 0x7F ? QChar(0x2302)
                             : CodePageCharToWide(codePage, static_cast<unsigned char>(code));
            UnicodeStringGrid->SetCellText(c, r, shown);
            // The code kept beside the glyph is shown under it in the zoom panel.
            UnicodeStringGrid->SetObject(c, r, code);
        }
}

void TUnicodeForm::selectCodePageItem(int codePage) {
    // findData gives -1 for a code page that is not listed, which leaves the combo with no item
    // selected.
    LanguageComboBox->setCurrentIndex(LanguageComboBox->findData(codePage));
}

void TUnicodeForm::showEvent(QShowEvent *event) {
    // Each accepted show empties the buffer and reapplies the checkbox's mode, restarting the
    // timer when it is checked.
    if (ShownByProgram(event)) {
        BufEdit->clear();
        OKBitBtn->setEnabled(false);
        KeyBoardCheckBoxClick();
    }
    QDialog::showEvent(event);
}

void TUnicodeForm::KeyBoardCheckBoxClick() {
    if (KeyBoardCheckBox->isChecked()) {
        selectCodePageItem(AnsiCodePageOfLanguage(currentKeyboardLayout().languageId()));
        LanguageComboBox->setEnabled(false);
        // Zero makes the first tick refill the grid and set the title even when the code page has
        // not changed; this branch itself does not fill the grid.
        lastKeyboardCodePage_ = 0;
        Timer1->start();
    } else {
        LanguageComboBox->setEnabled(true);
        Timer1->stop();
        // Happens when the keyboard's code page was not in the list.
        if (LanguageComboBox->currentIndex() < 0) {
            LanguageComboBox->setCurrentIndex(0);
            LanguageComboBoxChange();
        }
    }
}

void TUnicodeForm::LanguageComboBoxChange() {
    // With no item selected there is no data to read.
    if (LanguageComboBox->currentIndex() >= 0)
        FillGrid(LanguageComboBox->currentData().toInt());
}

void TUnicodeForm::Timer1Timer() {
    const int languageId = currentKeyboardLayout().languageId();
    const int codePage = AnsiCodePageOfLanguage(languageId);
    // The timer fires every 10 ms, so the grid is refilled only when the layout's code page
    // changes.
    if (codePage == lastKeyboardCodePage_)
        return;
    lastKeyboardCodePage_ = codePage;
    // A desktop layout has no device word of its own: the language stands for it.
    setWindowTitle(QString("CodePage=%1 LauOut=%2/%2").arg(codePage).arg(languageId));
    FillGrid(codePage);
    // An unlisted code page still fills the grid, while the combo shows no item.
    selectCodePageItem(codePage);
}

void TUnicodeForm::AddCurrentChar() {
    const int c = UnicodeStringGrid->Col(), r = UnicodeStringGrid->Row();
    // No current cell gives -1.
    if (c < 0 || r < 0)
        return;
    // QLineEdit::insert replaces any selected text and leaves the caret after the character.
    BufEdit->insert(UnicodeStringGrid->GetCellText(c, r));
}

void TUnicodeForm::showZoom(int column, int row) {
    if (column < 0 || row < 0)
        return;
    // Escaping keeps characters such as '<' and '&' from being read as markup.
    ZoomLabel->setText(QString("<span style='font-size:28pt'>%1</span><br>%2")
                           .arg(UnicodeStringGrid->GetCellText(column, row).toHtmlEscaped())
                           .arg(UnicodeStringGrid->Objects(column, row)));
    const QRect cell = UnicodeStringGrid->CellRect(column, row);
    // With 16-pixel cells, a cell at (32, 16) puts the 48×60 panel at (24, 8), covering the cell.
    ZoomPanel->move(cell.left() - cell.width() / 2, cell.top() - cell.height() / 2);
    ZoomPanel->show();
    ZoomPanel->raise();
}

bool TUnicodeForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched != UnicodeStringGrid->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        // On a move button() is NoButton, so the held buttons are read instead.
        const bool left = event->type() == QEvent::MouseMove ? bool(e->buttons() & Qt::LeftButton)
                                                             : e->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseMove && !left)
            return false;
        // Only the left button moves the current cell, the one that "+" and
        // a double click add; another button's press zooms the current cell
        // where it stands and is kept from the grid, which would move it.
        if (left) {
            int c = -1, r = -1;
            UnicodeStringGrid->MouseToCell(int(e->position().x()), int(e->position().y()), c, r);
            // A press outside every cell goes on to the grid without a zoom.
            if (c < 0 || r < 0)
                return false;
            UnicodeStringGrid->FocusCell(c, r);
        }
        const int c = UnicodeStringGrid->Col(), r = UnicodeStringGrid->Row();
        if (c >= 0 && r >= 0) {
            showZoom(c, r);
            // The cursor is hidden while the zoom covers the cell.
            UnicodeStringGrid->viewport()->setCursor(Qt::BlankCursor);
        }
        return !left;
    }
    case QEvent::MouseButtonRelease:
        ZoomPanel->hide();
        UnicodeStringGrid->viewport()->unsetCursor();
        // Every release hides the zoom; a non-left release is swallowed, as its press was.
        return static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton;
    default:
        return false;
    }
}

void TUnicodeForm::OKBitBtnClick() {
    const QString text = BufEdit->text();
    if (text.isEmpty())
        return;
    // Target is tried as a rich edit, a plain-text edit, a line edit and then a table; a null or
    // other widget gets nothing, but the dialog is still accepted.
    if (auto *rich = qobject_cast<QTextEdit *>(Target.data()))
        rich->insertPlainText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(Target.data()))
        memo->insertPlainText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(Target.data()))
        edit->insert(text);
    else if (auto *grid = qobject_cast<QTableWidget *>(Target.data()))
        for (const QChar ch : text) {
            // Each character is sent as a key press with key code 0 and the character as its text,
            // so the table handles it as typing.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(grid, &press);
        }
    // accept goes through done, which clears Target.
    accept();
}

void TUnicodeForm::done(int result) {
    // Cleared on every close, so a later showing cannot write into the previous target unless
    // Target is set again.
    Target = nullptr;
    Timer1->stop();
    QDialog::done(result);
}
