#include "SetPrivateForm.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/TextEscapes.h"
#include "controls/LeftButtonSelects.h"
#include "controls/Localize.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/ProgramShow.h"
#include "entry/EditMask.h"
#include "entry/FileRefLines.h"
#include "entry/RadioChoice.h"
#include "entry/ui/CellEditorFollow.h"
#include "entry/ui/EntryGridLook.h"
#include "entry/ui/MaskCell.h"
#include "main/BooksState.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/ValuePickers.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <QButtonGroup>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TSetPrivateForm *SetPrivateForm = nullptr;

namespace {

void prepareSettingsGrid(TMyAdvStringGrid *grid, int columns, int rows) {
    grid->SetColCount(columns);
    grid->SetRowCount(rows);
    grid->SetFixedRows(1);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
}

} // namespace

QString PrivateValueOfSettings(int n) {
    if (SetPrivateForm)
        return SetPrivateForm->SetUnnamedStringGrid->Cells(2, n);
    return AnsiToWide(WorkstationIni().ReadString("PRIVATE", PrivateValueKey(n), ""));
}

void StorePrivateValueOfSettings(TBooksState &state, int n, const QString &value) {
    // A line break would put a line of its own into the ini and into the
    // settings sent to the server: it is named and nothing is stored.
    if (const TServerValue line = StorePrivateValue(state, n, WideToAnsi(value)); !line) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(line, false));
        return;
    }
    if (SetPrivateForm)
        SetPrivateForm->SetUnnamedStringGrid->SetCellText(2, n, value);
}

bool ChoosePrivateValueOfSettings(QString &value) {
    if (!MnuPrivateForm || MnuPrivateForm->exec() != QDialog::Accepted)
        return false;
    value = MnuPrivateForm->SelectedValue();
    return true;
}

TSetPrivateForm::TSetPrivateForm(TBooksState &state, QWidget *parent)
    : QDialog(parent), state_(state) {
    setObjectName("SetPrivateForm");
    setWindowTitle(QStringLiteral("@829"));
    resize(600, 420);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet1, QStringLiteral("@830"));
    PageControl1->addTab(TabSheet2, QStringLiteral("@831"));

    WSSStringGrid = new TMyAdvStringGrid(TabSheet1);
    WSSStringGrid->setObjectName("WSSStringGrid");
    prepareSettingsGrid(WSSStringGrid, 2, 2);
    WSSStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the left button chooses the setting the editor stands over.
    new TLeftButtonSelectsFilter(WSSStringGrid);
    SetTitleRowLookMy(WSSStringGrid);
    MarkCurrentNameMy(WSSStringGrid, 0);
    WSSVarEdit = new QLineEdit(WSSStringGrid->viewport());
    WSSVarEdit->setObjectName("WSSVarEdit");
    WSSVarEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: purple; font-weight: bold; }"));
    WSSVarEdit->hide();
    WSSVarBitBtn = new QToolButton(WSSStringGrid->viewport());
    WSSVarBitBtn->setObjectName("WSSVarBitBtn");
    WSSVarBitBtn->setText(QStringLiteral("..."));
    WSSVarBitBtn->setToolTip(QStringLiteral("@262"));
    WSSVarBitBtn->hide();
    WSSVarPanel = new QGroupBox(WSSStringGrid->viewport());
    WSSVarPanel->setObjectName("WSSVarPanel");
    new QHBoxLayout(WSSVarPanel);
    WSSVarPanel->layout()->setContentsMargins(4, 0, 4, 0);
    // The edit lies under the choice: the choice covers it, so that its
    // answers read on the grid's own background.
    WSSVarPanel->setAutoFillBackground(true);
    WSSVarPanel->setBackgroundRole(QPalette::Base);
    WSSVarPanel->hide();
    radio_ = new QButtonGroup(this);
    HelpPanel = new QFrame(TabSheet1);
    HelpPanel->setObjectName("HelpPanel");
    HelpPanel->setFrameShape(QFrame::StyledPanel);
    HelpLabel = new QLabel(HelpPanel);
    HelpLabel->setObjectName("HelpLabel");
    HelpLabel->setWordWrap(true);
    auto *help = new QVBoxLayout(HelpPanel);
    help->addWidget(HelpLabel);
    auto *first = new QVBoxLayout(TabSheet1);
    first->addWidget(WSSStringGrid, 1);
    first->addWidget(HelpPanel);

    SetUnnamedStringGrid = new TMyAdvStringGrid(TabSheet2);
    SetUnnamedStringGrid->setObjectName("SetUnnamedStringGrid");
    prepareSettingsGrid(SetUnnamedStringGrid, 3, 10);
    // The numbers are fixed like the titles; a name and a value are typed in
    // their cells: a click on the current cell, a double-click, F2 or a key
    // opens the cell's editor.
    SetUnnamedStringGrid->SetFixedCols(1);
    SetUnnamedStringGrid->SetEditing(true);
    SetUnnamedStringGrid->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    SetUnnamedStringGrid->setColumnWidth(0, 30);
    new TLeftButtonSelectsFilter(SetUnnamedStringGrid);
    SetUnnamedStringGrid->setColumnWidth(1, 180);
    auto *second = new QVBoxLayout(TabSheet2);
    second->addWidget(SetUnnamedStringGrid);

    ApplyBitBtn = new QPushButton(QStringLiteral("@344"), this);
    ApplyBitBtn->setObjectName("ApplyBitBtn");
    CancelBitBtn = new QPushButton(QStringLiteral("@312"), this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Neither is the default button: Enter in a grid or on the page tabs
    // clicks nothing (Enter on a focused button still clicks it).
    for (QPushButton *button : {ApplyBitBtn, CancelBitBtn})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->addWidget(ApplyBitBtn);
    buttons->addStretch();
    buttons->addWidget(CancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(WSSVarBitBtn, &QToolButton::clicked, this, &TSetPrivateForm::WSSVarBitBtnClick);
    connect(ApplyBitBtn, &QPushButton::clicked, this, &TSetPrivateForm::ApplyBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, [this] { done(2); });
    connect(WSSStringGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous) {
                // A row its check refuses to leave is made current again.
                if (!returningToRow_ && previous != row && !rowMayBeLeft(previous)) {
                    returningToRow_ = true;
                    WSSStringGrid->FocusCell(1, previous);
                    returningToRow_ = false;
                    return;
                }
                WSSStringGridSelectCell(row);
            });
    connect(WSSVarEdit, &QLineEdit::textChanged, this, &TSetPrivateForm::WSSVarEditChange);
    connect(radio_, &QButtonGroup::idClicked, this, [this](int id) {
        if (QAbstractButton *b = radio_->button(id))
            WSSStringGrid->SetCellText(1, editedRow_, b->property("code").toString());
    });
    // The editor stands over what shows of its cell as the grid scrolls or
    // sizes, and hides while none of it shows.
    follow_ = new TCellEditorFollow(
        WSSStringGrid, {WSSVarEdit, WSSVarPanel, WSSVarBitBtn},
        [this](const QRect &rect) {
            FitCellEditorWidgets(rect, WSSVarPanel, nullptr, WSSVarEdit, WSSVarBitBtn);
        },
        [this] { WSSVarEdit->setFocus(); });
    // Scrolled so that the current cell is cut off at the bottom, the row
    // above becomes current, whose editor shows whole.
    connect(WSSStringGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const int row = WSSStringGrid->Row();
        if (row > 1 && CellCutOffAtBottom(WSSStringGrid, 1, row))
            WSSStringGrid->FocusCell(1, row - 1);
    });
    WSSVarEdit->installEventFilter(this);

    const int points = localizeForm(this);
    if (points != 8)
        for (QWidget *w : std::initializer_list<QWidget *>{WSSStringGrid, SetUnnamedStringGrid,
                                                           WSSVarEdit, WSSVarPanel, HelpLabel})
            SetControlFontSize(w, points);
    RefillPrivateValues();
}

TSetPrivateForm::~TSetPrivateForm() {
    if (SetPrivateForm == this)
        SetPrivateForm = nullptr;
}

void TSetPrivateForm::RefillPrivateValues() {
    worksheetLines_.Clear();
    rows_.clear();
    const TMessageTable &messages = MessageTable();
    SetUnnamedStringGrid->SetCellText(0, 0, QStringLiteral("№"));
    SetUnnamedStringGrid->SetCellText(1, 0, messages.Message(297));
    SetUnnamedStringGrid->SetCellText(2, 0, messages.Message(112));
    const TPrivateValues values = ReadPrivateValues();
    for (int n = 1; n <= 9; ++n) {
        const TPrivateValue &v = values[static_cast<std::size_t>(n - 1)];
        SetUnnamedStringGrid->SetCellText(0, n, QString::number(n));
        SetUnnamedStringGrid->SetCellText(1, n, AnsiToWide(v.Name));
        SetUnnamedStringGrid->SetCellText(2, n, AnsiToWide(v.Value));
    }
    WSSStringGrid->SetCellText(0, 0, messages.Message(297));
    WSSStringGrid->SetCellText(1, 0, messages.Message(112));
    WSSStringGrid->setColumnWidth(0, 30 * InterfaceFont().pointSize);
}

void TSetPrivateForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (ShownByProgram(event))
        FormShow();
}

void TSetPrivateForm::FormShow() {
    WSSVarBitBtn->hide();
    state_.ChangedSettings.Clear();
    state_.ChangedSettings.Append("[PRIVATE]");
    const std::string &name = state_.Settings.Text(Key("SetPrivateWSS"));
    if (name.empty())
        return;
    if (!worksheetLines_.IsEmpty()) {
        // Read at an earlier showing: the current row's editor, with its
        // tool button, is placed and focused again.
        if (!rows_.empty())
            WSSStringGridSelectCell(std::max(WSSStringGrid->Row(), 1));
        return;
    }
    GetServerTextFile("0", {}, name + ".WSS", worksheetLines_);
    if (worksheetLines_.IsEmpty()) {
        msgbox::show({MessageTable().Message(140), MessageTable().Message(313), msgbox::Warning,
                      msgbox::Ok, msgbox::Ok});
        return;
    }
    // The radio rows' menus, read in one go and kept with the worksheet, so
    // that later showings find them whichever database is then current.
    ResolveFileRefLinesMy(state_.CurrentPaneRecord().DbName, worksheetLines_, 1);
    rows_ = ParsePrivateWorksheet(worksheetLines_);
    WSSStringGrid->SetRowCount(static_cast<int>(rows_.size()) + 1);
    for (int r = 1; r <= static_cast<int>(rows_.size()); ++r) {
        const TPrivateSettingRow &row = rows_[static_cast<std::size_t>(r - 1)];
        WSSStringGrid->SetCellText(0, r, AnsiToWide(row.Name));
        WSSStringGrid->SetCellText(1, r, AnsiToWide(ShownPrivateValue(state_, row.Key)));
    }
    if (!rows_.empty()) {
        WSSStringGrid->FocusCell(1, 1);
        WSSStringGridSelectCell(1);
    }
}

const TPrivateSettingRow *TSetPrivateForm::rowOf(int gridRow) const {
    if (gridRow < 1 || gridRow > static_cast<int>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(gridRow - 1)];
}

bool TSetPrivateForm::rowMayBeLeft(int gridRow) const {
    const TPrivateSettingRow *setting = rowOf(gridRow);
    return !setting || ValidateCellMy(nullptr, TEditMask(QString()), setting->Check,
                                      WSSStringGrid->Cells(1, gridRow));
}

void TSetPrivateForm::WSSStringGridSelectCell(int row) {
    const TPrivateSettingRow *setting = rowOf(row);
    // A focused editor that hides hands the focus on, and the grid takes it
    // as a Tab to its next cell: the grid holds the focus meanwhile.
    if (WSSVarEdit->hasFocus())
        WSSStringGrid->setFocus(Qt::OtherFocusReason);
    WSSVarEdit->hide();
    WSSVarPanel->hide();
    WSSVarBitBtn->hide();
    follow_->Stop();
    editedRow_ = setting ? row : -1;
    if (!setting)
        return;
    HelpLabel->setText(AnsiToWide(setting->Help));
    const QString value = WSSStringGrid->Cells(1, row);
    {
        const QSignalBlocker quiet(WSSVarEdit);
        WSSVarEdit->setText(setting->Mode == 7 ? QString() : value);
    }
    if (setting->Mode == 7)
        fillRadioChoice(*setting, value);
    placeEditor();
    follow_->Reveal();
    WSSVarEdit->setFocus();
}

void TSetPrivateForm::fillRadioChoice(const TPrivateSettingRow &row, const QString &value) {
    for (QAbstractButton *b : radio_->buttons()) {
        radio_->removeButton(b);
        delete b;
    }
    // The row's parameter holds its menu's text since the worksheet was read.
    TRadioChoiceState choice;
    const bool known = FillRadioChoiceState(choice, WideToAnsi(value), row.Parameter);
    for (int i = 0; i < choice.count; ++i) {
        auto *button = new QRadioButton(AnsiToWide(RadioChoiceCaption(choice, i)), WSSVarPanel);
        button->setProperty("code", AnsiToWide(RadioChoiceCode(choice, i)));
        button->setFocusPolicy(Qt::NoFocus);
        radio_->addButton(button, i);
        WSSVarPanel->layout()->addWidget(button);
        // A value that is none of the codes checks no button and stays as it is.
        if (known && i == choice.checkedIndex)
            button->setChecked(true);
    }
}

bool TSetPrivateForm::HasTool(const TPrivateSettingRow &row) {
    // A rubricator or tree row with a multiple-choice entry offers nothing.
    if (!ValuePickers)
        return false;
    switch (row.Mode) {
    case 1:
    case 2:
        return true;
    case 3:
    case 6:
        return row.Multiple.empty();
    case 4:
        return true;
    default:
        return false;
    }
}

void TSetPrivateForm::WSSVarBitBtnClick() {
    const TPrivateSettingRow *setting = rowOf(editedRow_);
    if (!setting || !HasTool(*setting))
        return;
    const QString caption = QLatin1Char('"') + AnsiToWide(setting->Name) + QLatin1Char('"');
    if (setting->Mode == 4) {
        QString text = WSSVarEdit->text();
        if (ValuePickers->EditMemo(caption, text))
            WSSVarEdit->setText(text);
    } else if ((setting->Mode == 1 || setting->Mode == 2) && !setting->Multiple.empty()) {
        std::string first;
        const bool chosen =
            setting->Mode == 1
                ? ValuePickers->ChooseFromMenu(caption, setting->Parameter, setting->Multiple,
                                               first)
                : ValuePickers->ChooseTerms(caption, setting->Parameter, setting->Multiple, first);
        if (chosen)
            WSSVarEdit->setText(setting->Mode == 1 ? AnsiToWide(first) : utf8ToWide(first));
    } else {
        std::string value = WSSVarEdit->text().toStdString();
        if (ValuePickers->ChooseValue(caption, setting->Mode, setting->Parameter, value))
            WSSVarEdit->setText(QString::fromStdString(value));
    }
    WSSVarEdit->setFocus();
}

void TSetPrivateForm::placeEditor() {
    const TPrivateSettingRow *setting = rowOf(editedRow_);
    if (!setting || !isVisible())
        return;
    // A radio row's choice covers the edit, which keeps the focus under it;
    // the tool button sits at the right of the edit, which gives up its width.
    WSSVarEdit->show();
    WSSVarPanel->setVisible(setting->Mode == 7);
    WSSVarBitBtn->setVisible(setting->Mode != 7 && HasTool(*setting));
    WSSVarPanel->raise();
    WSSVarBitBtn->raise();
    follow_->Follow(1, editedRow_);
}

void TSetPrivateForm::WSSVarEditChange(const QString &text) {
    const TPrivateSettingRow *setting = rowOf(editedRow_);
    if (setting && setting->Mode != 7)
        WSSStringGrid->SetCellText(1, editedRow_, text);
}

bool TSetPrivateForm::WSSVarEditKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // An Alt+letter counts by the key's place, whatever the layout.
    key = AltLetterKey(key, modifiers);
    const int row = WSSStringGrid->Row();
    const int last = WSSStringGrid->RowCount() - 1;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (row < last)
            WSSStringGrid->FocusCell(1, row + 1);
        return true;
    case Qt::Key_Up:
        if (row > 1)
            WSSStringGrid->FocusCell(1, row - 1);
        return true;
    case Qt::Key_Escape:
        // The row gets back the value the window showed (a default that the
        // ini lacks included), in its edit or its choice.
        if (const TPrivateSettingRow *setting = rowOf(editedRow_)) {
            const QString shown = AnsiToWide(ShownPrivateValue(state_, setting->Key));
            WSSStringGrid->SetCellText(1, editedRow_, shown);
            if (setting->Mode == 7) {
                radio_->setExclusive(false);
                for (QAbstractButton *b : radio_->buttons())
                    b->setChecked(b->property("code").toString() == shown);
                radio_->setExclusive(true);
            } else {
                WSSVarEdit->setText(shown);
            }
        }
        return true;
    case Qt::Key_F2:
        if (WSSVarBitBtn->isVisible()) {
            WSSVarBitBtnClick();
            return true;
        }
        return false;
    case Qt::Key_L:
        if (modifiers & Qt::AltModifier) {
            WSSVarEdit->insert(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TSetPrivateForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == WSSVarEdit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (WSSVarEditKeyDown(key->key(), key->modifiers()))
            return true;
    }
    // A double click is the left button's; the others open no tool.
    if (watched == WSSVarEdit && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        WSSVarBitBtn->isVisible()) {
        WSSVarBitBtnClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSetPrivateForm::ApplyBitBtnClick() {
    TPrivateValues values;
    for (int n = 1; n <= 9; ++n) {
        TPrivateValue &v = values[static_cast<std::size_t>(n - 1)];
        v.Name = WideToAnsi(SetUnnamedStringGrid->Cells(1, n));
        v.Value = WideToAnsi(SetUnnamedStringGrid->Cells(2, n));
    }
    std::vector<TPrivateSettingValue> rows;
    for (int r = 1; r <= static_cast<int>(rows_.size()); ++r)
        rows.push_back(
            {rows_[static_cast<std::size_t>(r - 1)].Key, WideToAnsi(WSSStringGrid->Cells(1, r))});
    // The row being edited is left by Apply too: its check may keep it.
    if (!rowMayBeLeft(WSSStringGrid->Row()))
        return;
    // A value that cannot stand on its line is named and nothing is applied:
    // the window stays open for the user to mend it.
    if (const TServerValue refused = RefusedPrivateValue(values, rows); !refused) {
        msgbox::warning(MessageCaption(138, false), ValueRefusalText(refused, false));
        return;
    }
    ApplyPrivateSettings(state_, values, rows);
    TStringList answer;
    RequestSaveUserIni(state_.ChangedSettings, answer);
    done(1);
}
