/*
 * Edits one occurrence of a record field as a subfield worksheet in a modal dialog. A two-column
 * grid shows row names and values. One overlay editor floats over the current value cell: a text
 * line with a tool button and a picture label, a mask edit, or a radio panel. A registered picker
 * reuses one global dialog. It loads the worksheet in PrepareSubfields, which is cached by
 * worksheet and database. showEvent fills the rows from the record, selectRow validates the row
 * being left and places the next editor, and OKBitBtnClick builds the occurrence and stores it
 * back into the record. Binary rows keep their encoded values in BinaryValues, indexed by the
 * value cell's object, alongside decoded images in pictures_ and file flags in pictureFile_.
 * placing_ stops the signal handlers from acting while the code itself moves the focus or loads an
 * editor.
 */
#include "worksheet/ui/WSSForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextEscapes.h"
#include "common/TextUtils.h"
#include "controls/FileChoiceDialog.h"
#include "controls/HintHelpers.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "entry/FileRefLines.h"
#include "entry/OccurrenceRows.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EntryGridLook.h"
#include "entry/ui/MaskCell.h"
#include "entry/ui/RadioCellDelegate.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"
#include "worksheet/CellPosting.h"
#include "worksheet/EntryMenu.h"
#include "worksheet/SubfieldEditing.h"
#include "worksheet/TextHelpers.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/DialogHelpers.h"
#include "worksheet/ui/PickerCalls.h"
#include "worksheet/ui/SubfieldTools.h"
#include "worksheet/ui/ValueTools.h"

#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

// The one dialog instance, made on first use by the registered picker and reset to null by the
// destructor when that destructor belongs to it.
TWSSForm *WSSForm = nullptr;

namespace {

// True while the wait form reports a server request in progress; OK and the row tool do nothing
// during that time.
bool wssFormRequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// The extension of a binary value's file: its subfield A, Latin letters upper-cased.
std::string binaryExtension(const std::string &field) {
    return asciiUpperCase(GetSubfield(field, "A"));
}

// Turns a URL-encoded value into an image, but only for the JPG, JPEG, BMP and GIF extensions. An
// empty value or any other extension, such as "PNG", gives a null image, which placeEditor shows
// as a file icon or as nothing.
QImage decodePicture(const std::string &encoded, const std::string &extension) {
    QImage image;
    if (encoded.empty())
        return image;
    // The raw bytes go into the QByteArray with an explicit size, so zero bytes inside the picture
    // data are kept.
    const std::string bytes = UrlDecodeText(encoded);
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (extension == "JPG" || extension == "JPEG")
        image.loadFromData(data, "JPG");
    else if (extension == "BMP")
        image.loadFromData(data, "BMP");
    else if (extension == "GIF")
        image.loadFromData(data, "GIF");
    return image;
}

// The subfield editor as a plug-in function of mode 14 reaches it: the
// current row's value, the edited record, and the output spread over the rows.
class TSubfieldPluginTarget : public TUserModeTarget {
public:
    // Holds the form by reference; a target lives only for the one RunUserModeFunction call in
    // runUserMode.
    explicit TSubfieldPluginTarget(TWSSForm &form) : form_(form) {}
    std::string CurrentValueUtf8() override { return form_.WSSVarEdit->text().toStdString(); }
    TStringList &WorkingRecord() override { return *form_.EditedRecord; }
    std::string Database() override { return form_.DatabaseName; }
    std::string LineResultFormat() override {
        // With no current row, CurrentRow gives 0, so the result format is empty instead of
        // reading entry -1.
        const int row = form_.CurrentRow();
        return row > 0 ? form_.SubfieldLines.Entry(row - 1, kSubfieldResultFormat) : std::string();
    }
    // The whole dialog is disabled while the plug-in function runs, so no key or click reaches the
    // rows in between.
    void SetBusy(bool busy) override { form_.setEnabled(!busy); }
    // Only sets the flag; runUserMode reads it after the call returns to decide whether to close
    // the dialog.
    void RecordReplaced() override { replaced = true; }
    // Results 2 and 3 alike: the field (the lines joined by the row's result
    // format, or the first line) is spread over the rows.
    void ApplyLines(int, const std::vector<std::string> &lines) override {
        form_.SpreadValue(lines.front());
    }
    bool replaced = false;

private:
    TWSSForm &form_;
};

} // namespace

TWSSForm::TWSSForm(QWidget *parent) : QDialog(parent) {
    setObjectName("WSSForm");
    resize(514, 307);

    WSSStringGrid = new TMyAdvStringGrid(this);
    WSSStringGrid->setObjectName("WSSStringGrid");
    // Column 0 holds names and column 1 holds values, with row 0 as the fixed title row. Grid row
    // r therefore maps to worksheet index r - 1 everywhere in this file.
    WSSStringGrid->SetColCount(2);
    WSSStringGrid->SetRowCount(2);
    WSSStringGrid->SetFixedRows(1);
    // A click on a title leaves the current row with its value editor.
    WSSStringGrid->SetFixedCellsKeepCurrent(true);
    WSSStringGrid->verticalHeader()->hide();
    WSSStringGrid->horizontalHeader()->hide();
    WSSStringGrid->verticalHeader()->setDefaultSectionSize(24);
    // The grid's own editor never opens; every change to a value goes through the overlay editors
    // placed over column 1.
    WSSStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WSSStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The delegate draws the radio menus of mode-7 rows, which fitRadioRows registers row by row.
    radioCells_ = new TRadioCellDelegate(WSSStringGrid);
    WSSStringGrid->setItemDelegate(radioCells_);
    WSSStringGrid->horizontalHeader()->setStretchLastSection(true);
    WSSStringGrid->SetCellText(0, 0, QStringLiteral("@315"));
    WSSStringGrid->SetCellText(1, 0, QStringLiteral("@112"));
    SetTitleRowLookMy(WSSStringGrid);
    // The rows alternate the window's and the button face's colours.
    WSSStringGrid->setAlternatingRowColors(true);
    QPalette bands = WSSStringGrid->palette();
    bands.setColor(QPalette::AlternateBase, bands.color(QPalette::Button));
    WSSStringGrid->setPalette(bands);
    WSSStringGrid->setToolTip(QStringLiteral("@655"));

    // A child of the viewport, so it scrolls with the cells. It lines up the picture label, the
    // text line and the tool button, with the text line stretching.
    PanelWSSVarEdit = new QWidget(WSSStringGrid->viewport());
    PanelWSSVarEdit->setObjectName("PanelWSSVarEdit");
    PanelWSSVarEdit->setAutoFillBackground(true);
    auto *editRow = new QHBoxLayout(PanelWSSVarEdit);
    editRow->setContentsMargins(0, 0, 0, 0);
    editRow->setSpacing(0);
    WSSVarImage = new QLabel(PanelWSSVarEdit);
    WSSVarImage->setObjectName("WSSVarImage");
    WSSVarImage->setScaledContents(true);
    WSSVarImage->hide();
    WSSVarEdit = new QLineEdit(PanelWSSVarEdit);
    WSSVarEdit->setObjectName("WSSVarEdit");
    LiftLineEditLimit(WSSVarEdit);
    TakesFirstLineOnly(WSSVarEdit);
    WSSVarEdit->setFrame(false);
    WSSVarEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: purple; font-weight: bold; }"));
    // Key presses in the text line go to eventFilter, which hands them to WSSVarEditKeyDown before
    // the line edit sees them.
    WSSVarEdit->installEventFilter(this);
    WSSVarBitBtn = new QToolButton(PanelWSSVarEdit);
    WSSVarBitBtn->setObjectName("WSSVarBitBtn");
    WSSVarBitBtn->setText(QStringLiteral("..."));
    WSSVarBitBtn->setFocusPolicy(Qt::NoFocus);
    editRow->addWidget(WSSVarImage);
    editRow->addWidget(WSSVarEdit, 1);
    editRow->addWidget(WSSVarBitBtn);
    PanelWSSVarEdit->hide();

    // The mask edit copies the text line's style sheet, so both editors look the same over the
    // cell.
    WSSVarMask = new QLineEdit(WSSStringGrid->viewport());
    WSSVarMask->setObjectName("WSSVarMask");
    WSSVarMask->setStyleSheet(WSSVarEdit->styleSheet());
    WSSVarMask->installEventFilter(this);
    WSSVarMask->hide();
    PanelWSSVarMRG = new QWidget(WSSStringGrid->viewport());
    PanelWSSVarMRG->setObjectName("PanelWSSVarMRG");
    PanelWSSVarMRG->setStyleSheet(
        QStringLiteral("QWidget#PanelWSSVarMRG { background: purple; } QRadioButton { color: "
                       "white; }"));
    // A plain QWidget paints a style-sheet background only with this attribute; without it the
    // purple panel would be transparent.
    PanelWSSVarMRG->setAttribute(Qt::WA_StyledBackground);
    PanelWSSVarMRG->hide();

    HelpPanel = new QFrame(this);
    HelpPanel->setObjectName("HelpPanel");
    HelpPanel->setFrameShape(QFrame::StyledPanel);
    HelpLabel = new QLabel(HelpPanel);
    HelpLabel->setObjectName("HelpLabel");
    HelpLabel->setWordWrap(true);
    (new QVBoxLayout(HelpPanel))->addWidget(HelpLabel);

    OKBitBtn = new QPushButton(QStringLiteral("@311"), this);
    OKBitBtn->setObjectName("OKBitBtn");
    OKBitBtn->setToolTip(QStringLiteral("@584"));
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    CancelBitBtn->setToolTip(QStringLiteral("@583"));
    // With no default or auto-default button, Enter in an editor does not press OK;
    // WSSVarEditKeyDown uses Enter to move down a row instead.
    for (QPushButton *button : {OKBitBtn, CancelBitBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The navigation buttons take no focus, so clicking one leaves the focus in the value editor.
    const auto navigationButton = [this](const char *name, QStyle::StandardPixmap icon,
                                         const QString &hint) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(hint);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    OKPrevSpeedButton = navigationButton("OKPrevSpeedButton", QStyle::SP_ArrowUp,
                                         QStringLiteral("Ввод и Переход к предыдущему повторению"));
    OKNextSpeedButton = navigationButton("OKNextSpeedButton", QStyle::SP_ArrowDown,
                                         QStringLiteral("Ввод и Переход к следующему повторению"));
    CancelPrevSpeedButton =
        navigationButton("CancelPrevSpeedButton", QStyle::SP_ArrowUp,
                         QStringLiteral("Отказ и Переход к предыдущему повторению"));
    CancelNextSpeedButton =
        navigationButton("CancelNextSpeedButton", QStyle::SP_ArrowDown,
                         QStringLiteral("Отказ и Переход к следующему повторению"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OKPrevSpeedButton);
    buttons->addWidget(OKBitBtn);
    buttons->addWidget(OKNextSpeedButton);
    buttons->addStretch();
    buttons->addWidget(CancelPrevSpeedButton);
    buttons->addWidget(CancelBitBtn);
    buttons->addWidget(CancelNextSpeedButton);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HelpPanel, 1);
    bottom->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(WSSStringGrid, 1);
    layout->addLayout(bottom);

    connect(OKBitBtn, &QPushButton::clicked, this, &TWSSForm::OKBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Request 1 asks for the previous occurrence and 2 for the next; the picker passes
    // NavigationRequest back to its caller. The OK buttons first store through OKBitBtnClick, and
    // the Cancel buttons reject.
    connect(OKPrevSpeedButton, &QToolButton::clicked, this, [this] { navigate(1, true); });
    connect(OKNextSpeedButton, &QToolButton::clicked, this, [this] { navigate(2, true); });
    connect(CancelPrevSpeedButton, &QToolButton::clicked, this, [this] { navigate(1, false); });
    connect(CancelNextSpeedButton, &QToolButton::clicked, this, [this] { navigate(2, false); });
    connect(WSSVarBitBtn, &QToolButton::clicked, this, &TWSSForm::WSSVarBitBtnClick);
    // Mirrors typing into the current value cell. Skipped while placing_ is set, so loading an
    // editor's text does not write into a row that is not yet current.
    connect(WSSVarEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!placing_ && CurrentRow() > 0)
            WSSStringGrid->SetCellText(1, CurrentRow(), text);
    });
    // The cell receives MaskValue's reading of the mask edit, not the raw text with its mask
    // characters.
    connect(WSSVarMask, &QLineEdit::textChanged, this, [this](const QString &) {
        if (!placing_ && CurrentRow() > 0)
            WSSStringGrid->SetCellText(1, CurrentRow(), MaskValue(WSSVarMask, mask_));
    });
    connect(WSSStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) {
                // Row 0 is the title row and is ignored. A move made by this code itself
                // (placing_) is also ignored.
                if (placing_ || row == previousRow || row < 1)
                    return;
                // Leaving a row validates it first; a refused row keeps the selection.
                placing_ = true;
                // The grid has already moved its current cell. The focus goes back to the previous
                // row, or to the target row when there is none, so that selectRow validates the
                // row actually being left.
                WSSStringGrid->FocusCell(1, previousRow >= 1 ? previousRow : row);
                placing_ = false;
                selectRow(row);
            });

    InitRadioChoiceMy(
        radio_, PanelWSSVarMRG,
        [this](QRadioButton *, QKeyEvent *event) {
            // The handler has no use for Ctrl+Left and Ctrl+Right; they stop here.
            return WSSVarEditKeyDown(event->key(), event->modifiers()) || RadioCtrlArrowMy(*event);
        },
        [this](QRadioButton *button) {
            if (placing_ || CurrentRow() < 1)
                return;
            // Each radio button carries its index in the "Tag" property, which RadioChoiceCode
            // turns into the row's code.
            radio_.state.value = RadioChoiceCode(radio_.state, button->property("Tag").toInt());
            WSSStringGrid->SetCellText(1, CurrentRow(), AnsiToWide(radio_.state.value));
            // A code chosen is the user's, even the one the row showed.
            setTaken(CurrentRow(), false);
        });
    // The value editor moves with its cell as the grid scrolls or sizes.
    follow_ = new TCellEditorFollow(
        WSSStringGrid, {PanelWSSVarEdit, WSSVarMask, PanelWSSVarMRG},
        [this](const QRect &rect) { fitEditor(rect); }, [this] { focusEditor(); });

    // NewAdvTimer, after 10 ms, opens the prompt panel once a character has been typed in a prompt
    // row. AutoServiceTimer, after 1000 ms, opens it on an empty prompt row when the AutoService
    // setting is on (see armAutoService).
    WSSNewAdvPanel = MakePromptPanel(this, "WSSNewAdvPanel");
    NewAdvTimer = MakePromptTimer(this, "NewAdvTimer", 10);
    AutoServiceTimer = MakePromptTimer(this, "AutoServiceTimer", 1000);
    connect(NewAdvTimer, &QTimer::timeout, this, &TWSSForm::OpenAdvPanel);
    connect(AutoServiceTimer, &QTimer::timeout, this, [this] {
        // The auto-service timer can fire after the dialog has closed; the prompt opens only while
        // the dialog is shown.
        if (isVisible())
            OpenAdvPanel();
    });
    // The prompt panel tracks the text line's text, except while an editor is being placed.
    FollowPromptText(this, WSSVarEdit, [this] { return placing_; });
    // Disconnected by the destructor: focus moves while the window's children go.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] { watchPromptFocus(); });

    // The value editors share the record editor's context menu.
    for (QWidget *editor :
         {static_cast<QWidget *>(WSSVarEdit), static_cast<QWidget *>(WSSVarMask), PanelWSSVarMRG}) {
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this,
                [this, editor](const QPoint &at) { openContextMenu(editor, at); });
    }
    // The viewport filter handles the wheel and mouse buttons over the rows. The picture and panel
    // filters handle clicks on a picture row.
    WSSStringGrid->viewport()->installEventFilter(this);
    WSSVarImage->installEventFilter(this);
    // A value that does not fit shows whole as the hint.
    new TMouseMoveFilter(WSSStringGrid->viewport(),
                         [this](int x, int y) { ShowClippedTextHint(WSSStringGrid, x, y, this); });
    new TMouseMoveFilter(WSSVarEdit,
                         [this](int x, int y) { ShowClippedTextHint(WSSVarEdit, x, y, this); });
    PanelWSSVarEdit->installEventFilter(this);

    // The table, the value editors and the radio panel take the library's
    // size; the name column is 30 pixels wide per point.
    const int size = localizeLibraryForm(this);
    if (size != 8) {
        for (QWidget *w :
             {static_cast<QWidget *>(WSSStringGrid), static_cast<QWidget *>(WSSVarEdit),
              static_cast<QWidget *>(WSSVarMask), PanelWSSVarMRG})
            SetControlFontSize(w, size);
        // The default column width becomes twice the font size, for example 20 pixels at size 10.
        WSSStringGrid->horizontalHeader()->setDefaultSectionSize(2 * size);
    }
    // The panel's style sheet keeps its buttons from taking the panel's font.
    for (QRadioButton *button : radio_.buttons)
        button->setFont(PanelWSSVarMRG->font());
    // Applied at every size, so the name column is 240 pixels wide at the default size 8 and 300
    // at size 10.
    WSSStringGrid->setColumnWidth(0, size * 30);
}

TWSSForm::~TWSSForm() {
    // Disconnected first, so focus changes while the children are destroyed never call
    // watchPromptFocus on a half-destroyed form.
    QObject::disconnect(focusWatch_);
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    // The subfield menu client is cleared only while it still points at this form; the table
    // client is left as it was.
    if (WSForm && WSForm->SubfieldMenuClient() == this)
        WSForm->SetMenuClients(WSForm->TableMenuClient(), nullptr);
    FreeRadioChoiceMy(radio_);
    if (WSSForm == this)
        WSSForm = nullptr;
}

// Gives 0 for the title row and for any row beyond the worksheet. After a failed load the grid
// keeps one placeholder row while the worksheet has none, so row 1 gives 0 there.
int TWSSForm::CurrentRow() const {
    const int row = WSSStringGrid->Row();
    return row >= 1 && row <= SubfieldLines.RowCount() ? row : 0;
}

// Binary rows keep their cell text empty, so this gives "" for them; their value lives in
// BinaryValues.
QString TWSSForm::RowValue(int row) const {
    return WSSStringGrid->Cells(1, row);
}

bool TWSSForm::rowProtected(int row) const {
    // The AdvEntry setting protects every row; otherwise only rows whose own Protected flag is set
    // are protected.
    return row >= 1 && row <= SubfieldLines.RowCount() &&
           (WsState().Settings.AdvEntry || SubfieldLines.Protected[row - 1]);
}

bool TWSSForm::binaryRow(int row) const {
    if (row < 1 || row > SubfieldLines.RowCount())
        return false;
    const int mode = SubfieldLines.Mode(row - 1);
    const std::string &parameter = SubfieldLines.Entry(row - 1, kSubfieldParameter);
    // Example: mode 12 or 16 with the parameter "3..." is a binary row; mode 12 with a parameter
    // starting with another character, or an empty parameter, is not.
    return (mode == 12 || mode == 16) && !parameter.empty() && parameter[0] == '3';
}

// Fetches the worksheet text from the server, using file kind "10" and the form's database. An
// empty file or a parse error shows a warning and returns -1. On success the grid gets one row per
// worksheet line plus the title row, with the names filled in and the values cleared.
int TWSSForm::LoadSubWorksheet(const std::string &name) {
    TStringList text;
    GetServerTextFile("10", DatabaseName, name, text);
    if (text.Count() == 0) {
        msgbox::warning(MessageCaption(140, false), MessageTable().Message(313));
        return -1;
    }
    QString error;
    if (!ParseSubfieldWorksheet(text, SubfieldLines, error)) {
        const QString what = QStringLiteral("Рабочий лист подполей %1 не загружен: %2");
        msgbox::warning(MessageCaption(140, false), what.arg(AnsiToWide(name), error));
        return -1;
    }
    WSSStringGrid->SetRowCount(SubfieldLines.RowCount() + 1);
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r) {
        WSSStringGrid->SetCellText(0, r, AnsiToWide(SubfieldLines.Entry(r - 1, kSubfieldName)));
        WSSStringGrid->SetCellText(1, r, QString());
    }
    silverNames();
    // Lines that refer to files are resolved only after the grid is built from the names.
    ResolveFileRefLinesMy(DatabaseName, SubfieldLines.Lines, 0);
    return 0;
}

// Every name cell white on silver; the row entered next marks its own.
void TWSSForm::silverNames() {
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r) {
        QTableWidgetItem *name = WSSStringGrid->CellItem(0, r);
        name->setForeground(Qt::white);
        name->setBackground(QColor(192, 192, 192));
    }
}

// Runs before every showing. The worksheet is loaded again only when the worksheet name or the
// database has changed.
void TWSSForm::PrepareSubfields() {
    hideEditors();
    // Rows count as filled only after showEvent has filled them from the record; OKBitBtnClick
    // refuses until then.
    filled_ = false;
    if (SubWorksheetName == LoadedWorksheet && DatabaseName == LoadedDatabase) {
        // The row left current at the last closing is current no more.
        silverNames();
        return;
    }
    if (LoadSubWorksheet(SubWorksheetName) != 0) {
        // Clearing the cache keys makes the next call try the load again. The empty
        // LoadedWorksheet also keeps OK from storing anything from the single blank row.
        LoadedWorksheet.clear();
        LoadedDatabase.clear();
        SubfieldLines = TSubfieldWorksheet();
        WSSStringGrid->SetRowCount(2);
        WSSStringGrid->SetCellText(0, 1, QString());
        WSSStringGrid->SetCellText(1, 1, QString());
        HelpLabel->clear();
        return;
    }
    LoadedWorksheet = SubWorksheetName;
    LoadedDatabase = DatabaseName;
}

// Splits the record's occurrence into one value per row, using the rows' subfield codes. Gives ""
// with no record, for the title row, or for a row past the split values.
std::string TWSSForm::storedSubfield(int row) const {
    if (!EditedRecord || row < 1)
        return {};
    const std::vector<std::string> values =
        OccurrenceRowValues(SubfieldRowCodes(SubfieldLines),
                            SubfieldOccurrenceText(*EditedRecord, FieldTag, Occurrence));
    return row <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(row - 1)]
                                                  : std::string();
}

// The rows from the occurrence, or the rows' defaults for an empty one.
void TWSSForm::fillRows() {
    // One taken flag per row, all false: a fresh fill holds only values from the record or from
    // the defaults.
    takenCodes_.assign(static_cast<std::size_t>(SubfieldLines.RowCount()), false);
    BinaryValues.Clear();
    pictures_.clear();
    pictureFile_.clear();
    const std::string field =
        EditedRecord ? SubfieldOccurrenceText(*EditedRecord, FieldTag, Occurrence) : std::string();
    // One extension, from the occurrence's subfield A, serves every binary row of the occurrence.
    const std::string extension = binaryExtension(field);
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r) {
        WSSStringGrid->CellItem(1, r)->setData(Qt::DecorationRole, QVariant());
        // Object 0 is only a placeholder for text rows. For binary rows it is overwritten below
        // with an index into BinaryValues, pictures_ and pictureFile_, which all grow together.
        WSSStringGrid->SetObject(1, r, 0);
        if (binaryRow(r)) {
            const std::string encoded = field.empty() ? std::string() : storedSubfield(r);
            // The index is the list's size before the Add. Binary rows 3 and 5, for example, get
            // the objects 0 and 1.
            WSSStringGrid->SetObject(1, r, BinaryValues.Count());
            BinaryValues.Add(encoded);
            pictures_.push_back(decodePicture(encoded, extension));
            pictureFile_.push_back(!encoded.empty());
            WSSStringGrid->SetCellText(1, r, QString());
            showRowPicture(r);
            continue;
        }
        std::string value = field.empty() ? std::string() : storedSubfield(r);
        // Defaults apply only when the whole occurrence is empty, never to a single missing
        // subfield of an existing occurrence. Binary rows get no default.
        if (field.empty() && EditedRecord)
            value = LibrarySubfieldDefault(*EditedRecord, DatabaseName,
                                           SubfieldLines.Entry(r - 1, kSubfieldDefault));
        WSSStringGrid->SetCellText(1, r, QString::fromStdString(value));
    }
    filled_ = true;
    // The snapshot that Esc on a picture row compares against, to decide whether there is anything
    // to restore.
    filledValues_ = rowValues();
}

// The rows' values as they stand now: cell text for text rows, and the stored encoded value for
// binary rows.
std::vector<std::string> TWSSForm::rowValues() const {
    std::vector<std::string> values;
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r) {
        const int index = WSSStringGrid->Objects(1, r);
        if (binaryRow(r))
            values.push_back(index >= 0 && index < BinaryValues.Count() ? BinaryValues[index]
                                                                        : std::string());
        else
            values.push_back(RowValue(r).toStdString());
    }
    return values;
}

void TWSSForm::fitRadioRows() {
    int needed = 0;
    // The delegate's menus are rebuilt for this worksheet, keyed by grid row, so worksheet index r
    // becomes row r + 1.
    radioCells_->ClearMenus();
    for (int r = 0; r < SubfieldLines.RowCount(); ++r)
        if (SubfieldLines.Mode(r) == 7) {
            radioCells_->SetRowMenu(r + 1, SubfieldLines.Entry(r, kSubfieldParameter));
            needed = std::max(needed,
                              RadioChoiceFitWidthMy(SubfieldLines.Entry(r, kSubfieldParameter),
                                                    WsState().Settings.FontSize, PanelWSSVarMRG));
        }
    const int shown = WSSStringGrid->viewport()->width() - WSSStringGrid->columnWidth(0);
    // The window grows by the shortfall. For example, a widest menu needing 400 pixels with 300
    // shown widens the window by 100.
    if (needed > shown)
        resize(width() + needed - shown, height());
}

// Puts a thumbnail into the value cell, scaled to the default row height minus 2, which is 22
// pixels at the default of 24. A null image clears the decoration.
void TWSSForm::showRowPicture(int row) {
    const int index = WSSStringGrid->Objects(1, row);
    if (!binaryRow(row) || index < 0 || index >= static_cast<int>(pictures_.size()))
        return;
    const QImage &image = pictures_[static_cast<std::size_t>(index)];
    WSSStringGrid->CellItem(1, row)->setData(
        Qt::DecorationRole, image.isNull()
                                ? QVariant()
                                : QVariant(QPixmap::fromImage(image.scaledToHeight(
                                      WSSStringGrid->verticalHeader()->defaultSectionSize() - 2))));
}

void TWSSForm::setBinaryValue(int row, const std::string &encoded, const std::string &extension) {
    const int index = WSSStringGrid->Objects(1, row);
    // A row without a valid binary index is left untouched. pictures_ and pictureFile_ grow with
    // BinaryValues, so the same bound serves all three.
    if (index < 0 || index >= BinaryValues.Count())
        return;
    BinaryValues.Put(index, encoded);
    pictures_[static_cast<std::size_t>(index)] = decodePicture(encoded, extension);
    // An empty value clears both the picture and the file flag, so the row then shows nothing.
    pictureFile_[static_cast<std::size_t>(index)] = !encoded.empty();
    showRowPicture(row);
}

void TWSSForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Only a show made by the program fills the rows; any other show keeps what the rows hold.
    if (!ShownByProgram(event))
        return;
    // The shared entry menu now acts on this dialog's editors.
    if (WSForm)
        WSForm->SetMenuClients(WSForm->TableMenuClient(), this);
    // OccurrenceKind bit 1 shows the previous-occurrence buttons and bit 2 the next ones; 3 shows
    // both.
    OKPrevSpeedButton->setVisible(OccurrenceKind & 1);
    CancelPrevSpeedButton->setVisible(OccurrenceKind & 1);
    OKNextSpeedButton->setVisible(OccurrenceKind & 2);
    CancelNextSpeedButton->setVisible(OccurrenceKind & 2);
    NavigationRequest = 0;
    fillRows();
    fitRadioRows();
    // The focus moves to row 1 under placing_, so that no validation runs. selectRow(1) then finds
    // row 1 already current and only places its editor.
    placing_ = true;
    WSSStringGrid->FocusCell(1, 1);
    placing_ = false;
    selectRow(1);
}

void TWSSForm::done(int result) {
    // Both timers stop first, so no prompt opens after the dialog has closed.
    NewAdvTimer->stop();
    AutoServiceTimer->stop();
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    // Closing without OK takes back the last change in a visible mask edit.
    if (result != Accepted && WSSVarMask->isVisible())
        WSSVarMask->undo();
    hideEditors();
    QDialog::done(result);
}

void TWSSForm::hideEditors() {
    PanelWSSVarEdit->hide();
    WSSVarMask->hide();
    PanelWSSVarMRG->hide();
    // Also stops the tracking, so hidden editors are not moved as the grid scrolls.
    follow_->Stop();
}

void TWSSForm::fitEditor(const QRect &rect) {
    // All three editors get the same rectangle, so whichever one is placed next is already in
    // position.
    for (QWidget *editor : {PanelWSSVarEdit, static_cast<QWidget *>(WSSVarMask), PanelWSSVarMRG})
        editor->setGeometry(rect);
    // The radio buttons are laid out again only while the panel is shown.
    if (!PanelWSSVarMRG->isHidden())
        LayoutRadioChoiceMy(radio_, WsState().Settings.FontSize);
}

void TWSSForm::setTaken(int row, bool taken) {
    if (row < 1)
        return;
    // Grows the flag list when a row lies beyond it. The title row (0) is ignored.
    if (row > static_cast<int>(takenCodes_.size()))
        takenCodes_.resize(static_cast<std::size_t>(row), false);
    takenCodes_[static_cast<std::size_t>(row - 1)] = taken;
}

// Moves to a row of the worksheet. A different row is entered only after the current one passes
// ValidateCurrentRow; otherwise the focus goes back to the current editor.
void TWSSForm::selectRow(int row) {
    if (row < 1 || row > SubfieldLines.RowCount())
        return;
    if (CurrentRow() != row && !ValidateCurrentRow()) {
        focusEditor();
        return;
    }
    const int old = CurrentRow();
    // Line breaks are removed from the text row being left, so the stored value stays on one line.
    // Binary rows have no text to clean.
    if (old > 0 && !binaryRow(old))
        WSSStringGrid->SetCellText(
            1, old, RowValue(old).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    // FocusCell must come before the highlight and placeEditor, which both read the new current
    // row.
    placing_ = true;
    WSSStringGrid->FocusCell(1, row);
    placing_ = false;
    HelpLabel->setText(AnsiToWide(SubfieldLines.Entry(row - 1, kSubfieldHelp)));
    // The current row's name stands out from the others' silver.
    if (old > 0)
        WSSStringGrid->CellItem(0, old)->setBackground(QColor(192, 192, 192));
    WSSStringGrid->CellItem(0, row)->setBackground(
        palette().color(QPalette::Inactive, QPalette::Highlight));
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    // placeEditor reads the new row's mode, so it follows the help text and the highlight.
    placeEditor();
    // A row entered may open its prompt again.
    if (AdvEntryFormMade())
        AdvEntryForm()->InlineClosed = false;
    armAutoService();
}

// True for rows whose mode and result format allow the prompt panel.
bool TWSSForm::promptRow(int row) const {
    return row >= 1 && row <= SubfieldLines.RowCount() &&
           PromptAllowedFor(SubfieldLines.Mode(row - 1),
                            SubfieldLines.Entry(row - 1, kSubfieldResultFormat));
}

// Restarted at every row entry. The timer runs only with AutoService on, on a prompt row whose
// text line is shown and empty.
void TWSSForm::armAutoService() {
    AutoServiceTimer->stop();
    const int row = CurrentRow();
    if (WsState().Settings.AutoService && promptRow(row) && WSSVarEdit->isVisible() &&
        WSSVarEdit->text().isEmpty())
        AutoServiceTimer->start();
}

void TWSSForm::OpenAdvPanel() {
    const int row = CurrentRow();
    if (row < 1 || !WSSVarEdit->isVisible())
        return;
    // The value cell in form coordinates, its left edge counted from the grid's client area.
    const QRect cell = WSSStringGrid->visualRect(WSSStringGrid->model()->index(row, 1));
    // The viewport's position in the form, which moves the cell rectangle from viewport
    // coordinates into form coordinates.
    const QPoint origin = WSSStringGrid->viewport()->mapTo(this, QPoint(0, 0));
    const QRect geometry =
        SubfieldPromptGeometry(cell.translated(0, origin.y()), WSSStringGrid->viewport()->width(),
                               height(), AdvEntryForm()->width())
            .translated(origin.x(), 0);
    // Focus returns to the text line only if the panel actually opened.
    if (OpenPromptPanel(this, WSSNewAdvPanel, geometry, SubfieldLines.Mode(row - 1),
                        SubfieldLines.Entry(row - 1, kSubfieldParameter),
                        WSSVarEdit->text().toStdString()))
        WSSVarEdit->setFocus();
}

void TWSSForm::CloseAdvPanel() {
    ClosePromptPanel(this, WSSNewAdvPanel);
}

// The prompt's chosen value is spread over the rows the same way a tool's result is.
void TWSSForm::AcceptAdvValue() {
    CloseAdvPanel();
    SpreadValue(AdvEntryForm()->CurrentValue);
    if (WSSVarEdit->isVisible())
        WSSVarEdit->setFocus();
}

// Runs on every focus change in the application, from the connection made in the constructor.
void TWSSForm::watchPromptFocus() {
    ClosePromptOnFocusLoss(this, this, WSSVarEdit, WSSNewAdvPanel);
}

// The editor of the current row's input mode over its value cell.
void TWSSForm::placeEditor() {
    const int row = CurrentRow();
    // Everything is hidden first, so at most one editor shows. With no current row, or with the
    // dialog hidden, all stay hidden.
    hideEditors();
    if (row < 1 || !isVisible())
        return;
    placing_ = true;
    // The visible part of the value cell, used for sizing the picture label below.
    const QRect rect = follow_->ShownPart(1, row);
    const int mode = SubfieldLines.Mode(row - 1);
    const std::string &parameter = SubfieldLines.Entry(row - 1, kSubfieldParameter);
    // A protected row changes only through its tool: its editors take no text
    // from editing keys, drops or a pasted selection (the key filter opens the
    // tool for a typed character). A mask row that only [Main] AdvEntry
    // protects still takes typed digits, so its mask edit stays writable and
    // the guard and the key filter refuse the rest.
    const bool locked = rowProtected(row);
    LockCellEditorToTool(WSSVarEdit, locked, locked);
    LockCellEditorToTool(WSSVarMask,
                         locked && TypedCharacterRefused(SubfieldLines.Protected[row - 1], true),
                         locked);
    if (mode == 7) {
        // A new occurrence shows its first code checked and takes it; taken
        // so, it stores nothing by itself (WithoutLoneTakenCodes).
        const bool newOccurrence =
            !EditedRecord || SubfieldOccurrenceText(*EditedRecord, FieldTag, Occurrence).empty();
        // True when ShowRadioValueMy chose a code itself. The cell then receives that code, and
        // the row is marked taken so that BuiltField can leave it out.
        if (ShowRadioValueMy(radio_, WideToAnsi(RowValue(row)), parameter, newOccurrence)) {
            WSSStringGrid->SetCellText(1, row, AnsiToWide(radio_.state.value));
            setTaken(row, true);
        }
        PanelWSSVarMRG->show();
        PanelWSSVarMRG->raise();
    } else if (mode == 9) {
        // The mask is rebuilt from the row's parameter on every entry, since each mask row may
        // carry a different mask.
        mask_ = TEditMask(AnsiToWide(parameter));
        PlaceMaskValue(WSSVarMask, mask_, RowValue(row));
        WSSVarMask->show();
        WSSVarMask->raise();
    } else {
        // The tool button shows only for rows with a mode above 0 whose mode and result format
        // have a tool.
        WSSVarBitBtn->setVisible(
            mode > 0 &&
            SubfieldRowHasTool(mode, SubfieldLines.Entry(row - 1, kSubfieldResultFormat), false));
        if (binaryRow(row)) {
            const int index = WSSStringGrid->Objects(1, row);
            const bool valid = index >= 0 && index < static_cast<int>(pictures_.size());
            const QImage picture = valid ? pictures_[static_cast<std::size_t>(index)] : QImage();
            WSSVarEdit->hide();
            // A picture that decodes is shown. A value that exists but does not decode shows a
            // file icon. An empty value shows nothing.
            if (!picture.isNull())
                WSSVarImage->setPixmap(QPixmap::fromImage(picture));
            else if (valid && pictureFile_[static_cast<std::size_t>(index)])
                WSSVarImage->setPixmap(style()
                                           ->standardIcon(QStyle::SP_FileIcon)
                                           .pixmap(rect.height(), rect.height()));
            else
                WSSVarImage->clear();
            // The label keeps the picture's aspect ratio. For example, at a height of 22 a 200 by
            // 100 picture gets a width of 44; with no picture the label is a 22 by 22 square.
            const int h = std::max(1, rect.height());
            WSSVarImage->setFixedWidth(
                picture.isNull()
                    ? h
                    : std::max(1, picture.width() * h / std::max(1, picture.height())));
            WSSVarImage->show();
            PanelWSSVarEdit->show();
            PanelWSSVarEdit->raise();
        } else {
            WSSVarImage->hide();
            WSSVarEdit->show();
            WSSVarEdit->setText(RowValue(row));
            PanelWSSVarEdit->show();
            PanelWSSVarEdit->raise();
        }
    }
    // A picture row leaves the focus with the grid, whose keys serve it.
    if (binaryRow(row))
        WSSStringGrid->setFocus();
    else
        focusEditor();
    follow_->Follow(1, row);
    placing_ = false;
    // A key handed over by the picker call is used once. It is typed again only when row 1 is
    // current and is a text row, not a radio or mask row.
    if (PendingKey != 0) {
        const int key = PendingKey;
        PendingKey = 0;
        const int first = SubfieldLines.RowCount() > 0 ? SubfieldLines.Mode(0) : 0;
        if (row == 1 && first != 7 && first != 9 && WSSVarEdit->isVisible()) {
            // Typed as the user typed it: a menu row's prompt follows it.
            WSSVarEdit->clear();
            // Posted as a real key press, so it passes through eventFilter like typing and can
            // start the prompt timer. The key code is the upper-case letter and the text stays as
            // given, for example key 'A' with text "a".
            const QString text(QChar(static_cast<char16_t>(key)));
            QApplication::postEvent(WSSVarEdit,
                                    new QKeyEvent(QEvent::KeyPress, text.toUpper().at(0).unicode(),
                                                  Qt::NoModifier, text));
        }
    }
}

bool TWSSForm::ValidateCurrentRow() {
    const int row = CurrentRow();
    if (row < 1)
        return true;
    // The mask is checked only when the mask edit is the editor placed on this row.
    if (follow_->Placed(WSSVarMask) && !CheckMaskValue(WSSVarMask, mask_))
        return false;
    const std::string &control = SubfieldLines.Entry(row - 1, kSubfieldControl);
    // A control entry beginning with '!' runs a built-in check on the row's value, with the text
    // after the '!'; the answer decides whether the row may be left.
    if (!control.empty() && control[0] == '!')
        return TakeBuiltinCheckAnswer(
            RunBuiltinCheck(RowValue(row).toStdString(), control.substr(1)));
    return true;
}

// Builds the occurrence text from the rows, with line breaks removed from text values and binary
// rows read from BinaryValues. The record's present occurrence text goes to BuildOccurrence as
// well.
std::string TWSSForm::BuiltField() const {
    std::vector<std::string> values;
    std::vector<bool> taken;
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r) {
        if (binaryRow(r)) {
            const int index = WSSStringGrid->Objects(1, r);
            values.push_back(index >= 0 && index < BinaryValues.Count() ? BinaryValues[index]
                                                                        : std::string());
        } else {
            values.push_back(
                RowValue(r).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toStdString());
        }
        // Rows past the flag list count as not taken.
        taken.push_back(r <= static_cast<int>(takenCodes_.size()) &&
                        takenCodes_[static_cast<std::size_t>(r - 1)]);
    }
    const std::string original =
        EditedRecord ? SubfieldOccurrenceText(*EditedRecord, FieldTag, Occurrence) : std::string();
    return BuildOccurrence(SubfieldRowCodes(SubfieldLines), WithoutLoneTakenCodes(values, taken),
                           original);
}

void TWSSForm::OKBitBtnClick() {
    // Does nothing when no worksheet is loaded, there is no record, the rows are not yet filled,
    // or a server request is running.
    if (LoadedWorksheet.empty() || !EditedRecord || !filled_ || wssFormRequestRunning())
        return;
    // The current row is validated here because OK leaves it without going through selectRow.
    if (!ValidateCurrentRow()) {
        focusEditor();
        return;
    }
    // The record is written before accept, so the picker's caller finds the new occurrence already
    // stored.
    StoreFieldOccurrence(*EditedRecord, FieldTag, Occurrence, BuiltField());
    accept();
}

void TWSSForm::navigate(int request, bool ok) {
    // The request is set before OK runs. If validation refuses, the dialog stays open with the
    // request set, and the next showEvent resets it.
    NavigationRequest = request;
    if (ok)
        OKBitBtnClick();
    else
        reject();
}

// Spreads one answer over the rows. SpreadSubfieldAnswer fills the row values, starting from the
// current row (index current - 1), and returns the indexes of the rows it changed.
void TWSSForm::SpreadValue(const std::string &valueUtf8) {
    const int current = CurrentRow();
    std::vector<std::string> values;
    for (int r = 1; r <= SubfieldLines.RowCount(); ++r)
        values.push_back(RowValue(r).toStdString());
    // The answer's own subfield A gives the extension for decoding any binary row it fills.
    const std::string extension = binaryExtension(valueUtf8);
    for (int index : SpreadSubfieldAnswer(SubfieldLines, values, current - 1, valueUtf8)) {
        const int row = index + 1;
        // A spread value counts as the user's, so it is no longer a lone taken code.
        setTaken(row, false);
        const QString value = QString::fromStdString(values[static_cast<std::size_t>(index)]);
        if (binaryRow(row)) {
            if (row == current && value.contains(QLatin1Char('^')))
                continue; // what no row took is no picture
            setBinaryValue(row, values[static_cast<std::size_t>(index)], extension);
        } else if (row == current && WSSVarEdit->isVisible()) {
            WSSVarEdit->setText(value);
        } else if (row == current && WSSVarMask->isVisible()) {
            WSSVarMask->setText(value);
        } else {
            WSSStringGrid->SetCellText(1, row, value);
        }
    }
    // The current row's editor is placed again, so that a picture row shows its new picture, with
    // the focus on the grid, and a radio row checks its new code.
    if (current > 0 && binaryRow(current)) {
        placeEditor();
        WSSStringGrid->setFocus();
    } else if (current > 0 && SubfieldLines.Mode(current - 1) == 7) {
        placeEditor();
    }
}

void TWSSForm::WSSVarBitBtnClick() {
    const int row = CurrentRow();
    if (row < 1 || wssFormRequestRunning())
        return;
    // While the prompt is pending or docked, the tool does not open; the focus goes back to the
    // text line.
    if (AutoServiceTimer->isActive() || AdvPromptDocked()) {
        if (WSSVarEdit->isVisible())
            WSSVarEdit->setFocus();
        return;
    }
    TSubfieldToolRequest request;
    request.Caption = MessageQuotedCaption(315, SubfieldLines.Entry(row - 1, kSubfieldName));
    request.Name = SubfieldLines.Entry(row - 1, kSubfieldName);
    request.Mode = SubfieldLines.Mode(row - 1);
    request.Parameter = SubfieldLines.Entry(row - 1, kSubfieldParameter);
    request.ResultFormat = SubfieldLines.Entry(row - 1, kSubfieldResultFormat);
    request.CurrentValue = WSSVarEdit->text().toStdString();
    request.Database = DatabaseName;
    if (EditedRecord)
        request.Record = *EditedRecord;
    // The tool sees the occurrence as the rows now stand, not as the record holds it.
    request.FieldValue = BuiltField();
    request.FieldTag = FieldTag;
    request.Occurrence = Occurrence;
    std::string value;
    std::optional<std::string> plugin;
    // A tool result is spread over the rows. A tool that names a plug-in function instead runs it;
    // if that replaced the record, the dialog has already closed, so no focus is set.
    if (RunSubfieldTool(request, this, false, value, &plugin))
        SpreadValue(value);
    else if (plugin && runUserMode(*plugin))
        return;
    if (WSSVarEdit->isVisible())
        WSSVarEdit->setFocus();
}

// Mode 14: the row's plug-in function with the request code "2" and the
// occurrence edited. Its field is spread over the rows; a whole record
// replaces the edited one and closes the editor (true), the record editor
// then showing the new record.
bool TWSSForm::runUserMode(const std::string &parameter) {
    if (!EditedRecord)
        return false;
    TSubfieldPluginTarget target(*this);
    // The request code is "2" followed by the occurrence number, for example "23" for occurrence
    // 3.
    RunUserModeFunction(target, parameter, "2" + std::to_string(Occurrence));
    if (!target.replaced)
        return false;
    // No move to another occurrence follows. QDialog::accept closes without OKBitBtnClick, so
    // nothing from the rows is written over the new record.
    NavigationRequest = 0;
    RecordReplaced = true;
    QDialog::accept();
    return true;
}

// Returns true when the key has been used up. The text and mask edits, the radio buttons, the
// shared menu and the picture-row key handler all send their keys here.
bool TWSSForm::WSSVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int row = CurrentRow();
    if (row < 1)
        return false;
    const bool isProtected = rowProtected(row);
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool radio = PanelWSSVarMRG->isVisible();
    const int rows = SubfieldLines.RowCount();
    QLineEdit *edit = WSSVarMask->isVisible() ? WSSVarMask : WSSVarEdit;

    // While the prompt is open, the list keys belong to its list.
    switch (PromptListKey(this, key, alt)) {
    case TPromptKey::Consumed:
        return true;
    case TPromptKey::ThenEnter:
        // ThenEnter: the prompt's list took the key, and the dialog then moves down a row as Enter
        // does.
        if (CurrentRow() < rows)
            selectRow(CurrentRow() + 1);
        return true;
    case TPromptKey::NotTaken:
        break;
    }
    // Protected rows swallow the keys that delete, insert or paste text.
    if (isProtected &&
        (key == Qt::Key_Delete || key == Qt::Key_Insert || key == Qt::Key_Backspace ||
         (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) || IsPasteKey(key, modifiers)))
        return true;
    // Alt+1 to Alt+9: the user's private value n; Ctrl and Alt+0 do nothing here.
    if ((ctrl || alt) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (alt && !ctrl && key != Qt::Key_0 && !isProtected)
            privateValue(key - Qt::Key_0);
        return true;
    }
    // A paste goes through the entry menu's insert. When that returns false, the edit's own paste
    // handles the key.
    if (((shift && key == Qt::Key_Insert) || (ctrl && key == Qt::Key_V) ||
         IsPasteKey(key, modifiers)) &&
        PanelWSSVarEdit->isVisible() && InsertThroughEntryMenu(WSSVarEdit))
        return true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the last row stays there.
        if (row < rows)
            selectRow(row + 1);
        return true;
    case Qt::Key_Escape: {
        // A mask edit first undoes what was typed since the row was entered.
        // A changed row gets the record's value back; on a row as the record
        // holds it Esc goes on to the window, which it closes as Cancel does.
        if (WSSVarMask->isVisible() && RestoreMaskValue(WSSVarMask))
            return true;
        if (binaryRow(row))
            return false;
        // The record's value for this row, to compare with and to restore.
        const std::string stored = storedSubfield(row);
        const QString storedText = QString::fromStdString(stored);
        if (RowValue(row) == storedText)
            return false;
        if (radio)
            RestoreRadioValueMy(radio_, Utf8ToAnsiText(stored));
        else if (WSSVarMask->isVisible())
            PlaceMaskValue(WSSVarMask, mask_, storedText);
        else
            WSSVarEdit->setText(storedText);
        WSSStringGrid->SetCellText(1, row, storedText);
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Alt+PageUp and Alt+PageDown pass on. Without Alt, PageUp goes to the first row and
        // PageDown to the last.
        if (alt)
            return false;
        selectRow(key == Qt::Key_PageUp ? 1 : rows);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Alt or Shift the arrows pass on. The first and last rows do not wrap around.
        if (alt || shift)
            return false;
        if (key == Qt::Key_Up && row > 1)
            selectRow(row - 1);
        else if (key == Qt::Key_Down && row < rows)
            selectRow(row + 1);
        return true;
    case Qt::Key_F2:
        if (radio || WSSVarMask->isVisible())
            return false;
        // Alt+F2 opens the prompt on a prompt row; plain F2 runs the tool when its button shows.
        // Either way the key still goes on (false).
        if (alt && promptRow(row)) {
            AdvEntryForm()->InlineClosed = false;
            OpenAdvPanel();
        } else if (WSSVarBitBtn->isVisible() && PanelWSSVarEdit->isVisible()) {
            WSSVarBitBtnClick();
        }
        return false;
    case Qt::Key_L:
        if (!alt)
            break;
        if (!radio && !isProtected)
            edit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        return true;
    case Qt::Key_F4: {
        if (alt || isProtected || radio)
            return false;
        // The menu of menus: its value replaces the selection of the text editor.
        QString value;
        if (ChooseFromMenuOfMenus(this, value) && WSSVarEdit->isVisible())
            WSSVarEdit->insert(value);
        return true;
    }
    case Qt::Key_F6:
    case Qt::Key_F7:
        // Both keys retype the editor's text, and the flag tells F6 from F7; a protected row or a
        // radio row leaves the text as it is.
        if (!isProtected && !radio)
            RetypeEditText(edit, key == Qt::Key_F6);
        return true;
    case Qt::Key_F8: {
        // F8 opens the context menu at the lower left of the editor.
        QWidget *editor = radio ? PanelWSSVarMRG : static_cast<QWidget *>(edit);
        if (editor->isVisible())
            openContextMenu(editor, QPoint(0, editor->height()));
        return true;
    }
    case Qt::Key_F12: {
        if (isProtected || radio)
            return false;
        QString text;
        // A scanned code is inserted into the editor, then the dialog moves down a row unless this
        // is the last one.
        if (ScanBarcode(text)) {
            edit->insert(text);
            if (CurrentRow() < rows)
                selectRow(CurrentRow() + 1);
        }
        return true;
    }
    default:
        break;
    }
    // A character in a protected row opens the row's tool instead (a mask
    // row that only [Main] AdvEntry protects takes it, having no tool).
    if (isProtected && !radio && !ctrl && !alt && key >= Qt::Key_Space && key < Qt::Key_Escape &&
        TypedCharacterRefused(SubfieldLines.Protected[row - 1], WSSVarMask->isVisible())) {
        if (WSSVarBitBtn->isVisible() && PanelWSSVarEdit->isVisible() && !AdvPromptDockedIn(this))
            WSSVarBitBtnClick();
        return true;
    }
    return false;
}

// Scrolls the placed editor into view, then gives the focus to whichever of the radio panel, mask
// edit or text line is shown, or to the grid.
void TWSSForm::focusEditor() {
    follow_->Reveal();
    FocusCellEditorMy(radio_, WSSVarMask, WSSVarEdit, WSSStringGrid);
}

// Fills in the user's private value number n from the record editor. A read-only text line refuses
// it; otherwise the value goes to whichever editor is shown.
void TWSSForm::privateValue(int n) {
    TWsPrivateValues *values = WSForm ? WSForm->PrivateValues() : nullptr;
    if (!values || (WSSVarEdit->isVisible() && WSSVarEdit->isReadOnly()))
        return;
    const QString value = values->Value(n);
    if (PanelWSSVarMRG->isVisible())
        SelectRadioChoiceMy(radio_, WideToAnsi(value));
    else if (WSSVarMask->isVisible())
        WSSVarMask->setText(value);
    else if (WSSVarEdit->isVisible())
        WSSVarEdit->setText(value);
}

void TWSSForm::openContextMenu(QWidget *editor, const QPoint &at) {
    // The shared menu is not offered while a request is in progress.
    if (!WSForm || IsRequestInProgressMy())
        return;
    // This dialog is registered as the menu's client before the menu is prepared, so its items act
    // on this form's editor.
    WSForm->SetMenuClients(WSForm->TableMenuClient(), this);
    WSForm->EntryPopupMenuPopup(editor);
    // A protected mask row takes typed digits at most: its menu writes
    // nothing into it either (a protected text row's menu is made so).
    if (editor == WSSVarMask && rowProtected(CurrentRow()))
        for (QAction *item :
             {WSForm->EntryInsertMenuItem, WSForm->EntryCutMenuItem, WSForm->EntryDeleteMenuItem,
              WSForm->EntryCutAllMenuItem, WSForm->EntryDeleteAllMenuItem})
            item->setEnabled(false);
    WSForm->EntryPopupMenu->popup(editor->mapToGlobal(at));
}

// The rest of the interface the record editor's shared menu queries. The dialog counts as active
// while it is shown.
bool TWSSForm::MenuActive() const {
    return isVisible();
}

int TWSSForm::MenuSituation() const {
    // The menu's situation follows whichever editor is shown: the mask edit, the radio panel, or
    // else the text line.
    return WSSVarMask->isVisible()       ? kMenuSubfieldMask
           : PanelWSSVarMRG->isVisible() ? kMenuSubfieldRadio
                                         : kMenuSubfieldText;
}

QLineEdit *TWSSForm::MenuEditControl() const {
    // A radio row has no line edit for the menu to act on, so it gets null.
    return WSSVarMask->isVisible()       ? WSSVarMask
           : PanelWSSVarMRG->isVisible() ? nullptr
                                         : WSSVarEdit;
}

bool TWSSForm::MenuLineProtected() const {
    return rowProtected(CurrentRow());
}

bool TWSSForm::MenuPictureLine() const {
    const int row = CurrentRow();
    if (row < 1)
        return false;
    const std::string &parameter = SubfieldLines.Entry(row - 1, kSubfieldParameter);
    // Counts only mode 12 rows whose parameter's part before the first comma is exactly "3".
    return SubfieldLines.Mode(row - 1) == 12 && parameter.substr(0, parameter.find(',')) == "3";
}

bool TWSSForm::MenuToolShown() const {
    return WSSVarBitBtn->isVisible();
}

void TWSSForm::MenuKeyDown(QKeyEvent *event) {
    WSSVarEditKeyDown(event->key(), event->modifiers());
}

bool TWSSForm::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Keys in the two edits go first to the shared handler; whatever it leaves falls through to
    // the edit (false).
    if ((watched == WSSVarEdit || watched == WSSVarMask) && type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (WSSVarEditKeyDown(key->key(), key->modifiers()))
            return true;
        // In a protected row, the keys that delete text are swallowed even when the handler let
        // them through.
        if (rowProtected(CurrentRow()) && KeyDeletesText(key))
            return true;
        // A character typed in a row of a menu or a dictionary opens the prompt.
        const QString text = key->text();
        const int row = CurrentRow();
        // Only the text line starts the prompt timer, and only for a plain character in an
        // unprotected prompt row.
        if (watched == WSSVarEdit && IsTypedCharacter(text) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && promptRow(row) &&
            !rowProtected(row))
            NewAdvTimer->start();
        return false;
    }
    // A click on the picture gives the grid the focus (its keys serve the
    // picture row); a double click doubles the row's height to show it larger.
    if ((watched == WSSVarImage || watched == PanelWSSVarEdit) && WSSVarImage->isVisible() &&
        type == QEvent::MouseButtonPress) {
        // The press is consumed, so the hidden text line never takes the focus over a picture.
        WSSStringGrid->setFocus();
        return true;
    }
    if (watched == WSSVarImage && type == QEvent::MouseButtonDblClick) {
        // A double click of any other button is swallowed and does nothing.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return true;
        const int row = CurrentRow();
        const int index = row > 0 ? WSSStringGrid->Objects(1, row) : -1;
        const int height = row > 0 ? WSSStringGrid->rowHeight(row) : 0;
        // The row doubles only while it holds a value and twice its height still fits the screen;
        // for example, a 24-pixel row becomes 48. placeEditor then enlarges the picture.
        if (index >= 0 && index < BinaryValues.Count() && !BinaryValues[index].empty() &&
            2 * height < screen()->availableGeometry().height()) {
            WSSStringGrid->setRowHeight(row, 2 * height);
            placeEditor();
        }
        return true;
    }
    // The wheel moves between the rows.
    if ((watched == WSSVarEdit || watched == WSSVarMask || watched == WSSStringGrid->viewport()) &&
        type == QEvent::Wheel) {
        const int row = CurrentRow();
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // Scrolling toward the user (negative delta) moves down, and away moves up, stopping at
        // the first and last rows. The wheel is always consumed, so the grid itself does not
        // scroll.
        if (row > 0 && delta < 0 && row < SubfieldLines.RowCount())
            selectRow(row + 1);
        else if (row > 1 && delta > 0)
            selectRow(row - 1);
        return true;
    }
    // Only the left and the right button act on the rows: a press or a double
    // click of another button leaves the current row where it is.
    if (watched == WSSStringGrid->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return true;
    }
    // A right click on a row makes it current and opens its editor's context menu.
    if (watched == WSSStringGrid->viewport() && type == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // The row under the pointer, in viewport coordinates.
        const int row = WSSStringGrid->rowAt(static_cast<QMouseEvent *>(event)->position().y());
        if (row >= 1 && row <= SubfieldLines.RowCount()) {
            selectRow(row);
            // The editor is chosen after selectRow, since placing the new row changes which editor
            // is shown.
            QWidget *editor = PanelWSSVarMRG->isVisible() ? PanelWSSVarMRG
                              : WSSVarMask->isVisible()   ? static_cast<QWidget *>(WSSVarMask)
                                                          : static_cast<QWidget *>(WSSVarEdit);
            // If validation kept the old row current, no menu opens.
            if (CurrentRow() == row && editor->isVisible())
                openContextMenu(editor, QPoint(0, editor->height()));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TWSSForm::closeEvent(QCloseEvent *event) {
    // A prompt docked in the dialog closes with it.
    if (AdvPromptDockedIn(this))
        CloseAdvPanel();
    QDialog::closeEvent(event);
}

void TWSSForm::keyPressEvent(QKeyEvent *event) {
    const int row = CurrentRow();
    // While a picture row is current, the grid has the focus: Enter and the
    // paging and arrow keys move between the rows, Delete removes the row's
    // value and Esc gives the rows back. The row has no text, so no other key
    // acts on it (the hidden text editor would take what pasting, the date or
    // a scanned code writes, and OK would drop it).
    if (row > 0 && binaryRow(row) && PanelWSSVarEdit->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Delete: {
            const int index = WSSStringGrid->Objects(1, row);
            if (index >= 0 && index < BinaryValues.Count() && !BinaryValues[index].empty()) {
                // Delete clears a stored value and places the editor again to show the empty row;
                // with no value, the key goes on to the dialog.
                setBinaryValue(row, std::string(), std::string());
                placeEditor();
                return;
            }
            break;
        }
        case Qt::Key_Escape:
            // Changed rows are filled again from the record; with nothing to
            // give back, Esc closes the editor as Cancel does.
            if (rowValues() != filledValues_) {
                fillRows();
                placeEditor();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Movement keys go through the same handler the editors use, so rows are validated and
            // placed alike.
            if (WSSVarEditKeyDown(event->key(), event->modifiers()))
                return;
            break;
        default:
            // Any other key is swallowed.
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void RegisterSubfieldEditor() {
    // The picker builds the dialog once, as a child of the owner's window, then copies the call's
    // worksheet, database, field tag, occurrence and flags into it. It edits the shared record in
    // WsState.
    RegisterPicker(TPickerKind::SubfieldEditor, [](TPickerCall &call, QWidget *owner) {
        if (!WSSForm)
            WSSForm = new TWSSForm(owner ? owner->window() : nullptr);
        TWSSForm &form = *WSSForm;
        form.setWindowTitle(call.Caption);
        form.SubWorksheetName = call.SubWorksheet;
        form.DatabaseName = call.Database;
        form.EditedRecord = &WsState().Record;
        form.FieldTag = call.FieldTag;
        form.Occurrence = call.Occurrence;
        form.OccurrenceKind = call.OccurrenceKind;
        // A help context that is not positive falls back to the fixed default.
        form.DefaultHelpContext = call.HelpContext > 0 ? call.HelpContext : 5301;
        // placeEditor uses the key once, when the first row is placed.
        form.PendingKey = call.PendingKey;
        // Reset so a previous run's replaced record does not carry over into this call.
        form.RecordReplaced = false;
        form.PrepareSubfields();
        const int result = ShowModalForKeyboard(&form, owner);
        call.NavigationRequest = form.NavigationRequest;
        call.RecordReplaced = form.RecordReplaced;
        // The call gets 1 for OK and 2 for every other close, along with the navigation request
        // and the record-replaced flag.
        return result == QDialog::Accepted ? 1 : 2;
    });
}
