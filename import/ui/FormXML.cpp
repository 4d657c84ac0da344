/*
 * A modal import dialog: the user picks XML, CSV or spreadsheet, sees the file in one of three
 * grids (one TImportGridModel per kind), labels columns and marks rows, then loads the marked rows
 * as new records of the current pane's database. Grid presses go through GridMouseDown, which
 * toggles marks and enables the load and update buttons. BitBtnOkClick builds table_ from the
 * label row, runs LoadImportRows against a TServerImportStore and shows the protocol. When records
 * were created, keepTables saves the conversion tables to the work folder and may add the table to
 * the server's import list. FormShow and BitBtnExitClick return the window to the file-type choice
 * and clear the shared state (hasData_, rowOffset_, table_, labelTexts_).
 */
#include "import/ui/FormXML.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/FileDialog.h"
#include "controls/FormLog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/LeftDoubleClick.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/ProgramShow.h"
#include "controls/WindowHelpers.h"
#include "import/ImportSources.h"
#include "import/ImportTables.h"
#include "import/ServerImportStore.h"
#include "import/ui/FormExcelFst.h"
#include "import/ui/ImportGridModel.h"
#include "main/BooksState.h"
#include "main/GlobalCorrection.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "services/OperationLog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Shown by BitBtnOkClick when the label row builds without error but yields an empty table.
const QString kNoTable = QStringLiteral(
    "Не задана таблица преобразования! Выполните \"Ввод таблицы соответствия...\" или задайте "
    "метки в \"Поле КВОРН\"");

// Converts each line with AnsiToWide and keeps the order; an empty list gives an empty list.
QStringList wideLines(const TStringList &lines) {
    QStringList out;
    out.reserve(lines.Count());
    for (int i = 0; i < lines.Count(); ++i)
        out.append(AnsiToWide(lines[i]));
    return out;
}

// Hears the presses of the buttons other than the left one on an import
// grid's cells (each press of a double click too), before the left-button
// filter keeps them from the grid: the mark column takes a press of any button.
class MarkCellPresses : public QObject {
public:
    // Parented to the view, so it is deleted with it. The filter sits on the viewport because the
    // viewport is what receives a table view's mouse events.
    MarkCellPresses(QTableView *view, std::function<void(const QModelIndex &)> pressed)
        : QObject(view), view_(view), pressed_(std::move(pressed)) {
        view->viewport()->installEventFilter(this);
    }
    // It always returns false, so every event still reaches the filters installed before it and
    // the view. makeGrid installs it after TLeftButtonSelectsFilter, and Qt runs the most recently
    // installed filter first.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton) {
                // indexAt gives an invalid index for a point below the last row or right of the
                // last column; such presses are ignored.
                const QModelIndex index = view_->indexAt(mouse->position().toPoint());
                if (index.isValid())
                    pressed_(index);
            }
        }
        return false;
    }

private:
    QTableView *view_;
    std::function<void(const QModelIndex &)> pressed_;
};

// Lets only the left button choose an item of the label list: the menu takes
// a release of any button on an item as a choice, so another button's press,
// double click and release on the list are kept from it (the list stays open).
// A press outside the list still reaches it and closes it.
class LeftButtonChoosesLabel : public QObject {
public:
    // Owned by the menu. It filters the menu itself, so the menu's rect and the event position
    // share one coordinate system.
    explicit LeftButtonChoosesLabel(QMenu *menu) : QObject(menu), menu_(menu) {
        menu->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Swallows a non-left press, double click or release only inside the menu. A left
            // button, or any button outside, passes through.
            return mouse->button() != Qt::LeftButton &&
                   menu_->rect().contains(mouse->position().toPoint());
        }
        default:
            return false;
        }
    }

private:
    QMenu *menu_;
};

} // namespace

TFormXML::TFormXML(TBooksState &state, QWidget *mainWindow, QWidget *parent)
    : QDialog(parent), state_(state), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("FormXML"));
    firstCaption_ = QStringLiteral("Импорт с преобразованием");
    setWindowTitle(firstCaption_);
    // Starting size only; layouts decide the rest.
    resize(900, 600);

    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *mainLayout = new QVBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    RadioGroup1 = new QGroupBox(QStringLiteral("Выбрать тип файла"), MainPanel);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Button ids are the list positions 0 to 3. RadioIndex returns them, and id 3 ("Выход") closes
    // the window.
    radioButtons_ = new QButtonGroup(this);
    auto *radioLayout = new QVBoxLayout(RadioGroup1);
    const QStringList items{QStringLiteral("Исходный файл XML"),
                            QStringLiteral("Исходный файл CSV"),
                            QStringLiteral("Исходный файл EXCEL"), QStringLiteral("Выход")};
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], RadioGroup1);
        button->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        radioButtons_->addButton(button, i);
        radioLayout->addWidget(button);
    }
    // idClicked fires only for user clicks, not for setChecked, so SetRadioIndex does not re-enter
    // RadioGroup1Click.
    connect(radioButtons_, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    auto *radioRow = new QHBoxLayout;
    radioRow->addStretch();
    radioRow->addWidget(RadioGroup1);
    radioRow->addStretch();
    // The stretches on both sides keep the type choice centred vertically while no grid is shown.
    mainLayout->addStretch();
    mainLayout->addLayout(radioRow);
    mainLayout->addStretch();

    // Model() indexes this array by the kind's integer value, so the three kinds must map to 0, 1
    // and 2.
    for (int k = 0; k < 3; ++k)
        models_[k] = new TImportGridModel(static_cast<TImportKind>(k), this);
    StringGridXml = makeGrid(TImportKind::Xml, MainPanel, "StringGridXml");
    StringGridCsv = makeGrid(TImportKind::Csv, MainPanel, "StringGridCsv");
    // The spreadsheet grid lives in its own panel, and showGrid toggles that panel rather than the
    // grid. CurrentKind falls back to Excel when the XML and CSV grids are both hidden.
    PanelForExcel = new QWidget(MainPanel);
    PanelForExcel->setObjectName(QStringLiteral("PanelForExcel"));
    auto *excelLayout = new QVBoxLayout(PanelForExcel);
    excelLayout->setContentsMargins(0, 0, 0, 0);
    StringGridExcel = makeGrid(TImportKind::Excel, PanelForExcel, "StringGridExcel");
    excelLayout->addWidget(StringGridExcel);
    // Stretch factor 1 lets whichever grid is visible take the height left by the hint, progress
    // and button rows.
    mainLayout->addWidget(StringGridXml, 1);
    mainLayout->addWidget(StringGridCsv, 1);
    mainLayout->addWidget(PanelForExcel, 1);

    // The hint strip: the hint line of the grid shown, or the progress.
    const auto hint = [this](const QString &text, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setStyleSheet(QStringLiteral("color: red"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    LabelXML = hint(QStringLiteral("   Для импорта данных столбца выберите метку КВОРН, "
                                   "соответствующую тэгу XML   "),
                    "LabelXML");
    LabelCSV = hint(QStringLiteral("   Для импорта данных столбца выберите метку КВОРН, "
                                   "соответствующую полю CSV   "),
                    "LabelCSV");
    LabelExcel = hint(QStringLiteral("   Для импорта данных столбца выберите метку КВОРН, "
                                     "соответствующую данному столбцу   "),
                      "LabelExcel");
    // Hidden until progress() is first called, and hidden again by hideProgress.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, no button becomes the dialog's default, so Enter typed in a cell
        // editor does not press one.
        b->setAutoDefault(false);
        return b;
    };
    BitBtnOpen = button(QStringLiteral("Файл"), "BitBtnOpen");
    BitBtnOk = button(QStringLiteral("Загрузить"), "BitBtnOk");
    BitBtnUpdate = button(QStringLiteral("Обновить БД "), "BitBtnUpdate");
    BitBtnExit = button(QStringLiteral("Выход"), "BitBtnExit");
    BitBtnStop = button(QStringLiteral("Стоп"), "BitBtnStop");
    BitBtnStop->setToolTip(QStringLiteral("Прервать обновление перед следующей строкой"));
    BitBtnStop->setVisible(false);
    // Shown once the entry forms that ask for the search key are there.
    BitBtnUpdate->setVisible(false);

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    const auto tool = [this, toolBar](const QString &text, const QString &hintText,
                                      const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hintText);
        // Tool-bar buttons are for the mouse: Tab passes them by.
        b->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(b);
        return b;
    };
    BitBtnTable = tool(QStringLiteral("Таблица"),
                       QStringLiteral("Ввод таблицы соответствия: номер колонки - поле КВОРН"),
                       "BitBtnTable");
    ToolButtonLook = tool(QStringLiteral("Просмотр"),
                          QStringLiteral("Запись после преобразования по заданной таблице "
                                         "соответствия"),
                          "ToolButtonLook");
    ToolButtonNoSel =
        tool(QStringLiteral("Снять"), QStringLiteral("Снять все отметки"), "ToolButtonNoSel");
    BitBtnDelRow =
        tool(QStringLiteral("Удалить"), QStringLiteral("Удалить строку таблицы"), "BitBtnDelRow");
    ToolButtonClear =
        tool(QStringLiteral("Очистить"), QStringLiteral("Очистить таблицу"), "ToolButtonClear");
    ToolButtonFullBr = tool(QStringLiteral("Полный/краткий"),
                            QStringLiteral("Переключить - полный / краткий список полей КВОРН"),
                            "ToolButtonFullBr");
    VarBitBtn1 = tool(QStringLiteral("Метки"), QStringLiteral("Выбрать метку КВОРН для колонки"),
                      "VarBitBtn1");
    MnuMetList = new QMenu(this);
    MnuMetList->setObjectName(QStringLiteral("MnuMetList"));
    // The filter is parented to the menu and needs no other owner.
    new LeftButtonChoosesLabel(MnuMetList);
    CheckBoxFLC = new QCheckBox(QStringLiteral("ФЛК"), this);
    CheckBoxFLC->setObjectName(QStringLiteral("CheckBoxFLC"));
    CheckBoxUpdif = new QCheckBox(QStringLiteral("Актуализация"), this);
    CheckBoxUpdif->setObjectName(QStringLiteral("CheckBoxUpdif"));

    // The check boxes and the tool bar above the buttons, so that every
    // tool stays in view at any font size.
    auto *tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(CheckBoxFLC);
    tools->addWidget(CheckBoxUpdif);
    tools->addWidget(toolBar);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(BitBtnOpen);
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnUpdate);
    bottom->addWidget(BitBtnStop);
    bottom->addStretch();
    bottom->addWidget(BitBtnExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MainPanel, 1);
    layout->addWidget(LabelXML);
    layout->addWidget(LabelCSV);
    layout->addWidget(LabelExcel);
    layout->addWidget(ProgressBar1);
    layout->addLayout(tools);
    layout->addLayout(bottom);

    FormExcelFst = new TFormExcelFst(this);

    connect(BitBtnOpen, &QPushButton::clicked, this, &TFormXML::BitBtnOpenClick);
    connect(BitBtnOk, &QPushButton::clicked, this, &TFormXML::BitBtnOkClick);
    connect(BitBtnUpdate, &QPushButton::clicked, this, &TFormXML::BitBtnUpdateClick);
    // Only raises the flag. The running read or update polls stopRequested_ and ends at its next
    // check.
    connect(BitBtnStop, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    connect(ToolButtonFullBr, &QToolButton::clicked, this, &TFormXML::ToolButtonFullBrClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &TFormXML::BitBtnExitClick);
    // "Выход" is no Cancel button: Esc closes nothing. The close box still
    // closes the window, or stops a run.
    KeepOpenOnEscape(this);
    connect(BitBtnTable, &QToolButton::clicked, this, &TFormXML::BitBtnTableClick);
    connect(ToolButtonLook, &QToolButton::clicked, this, &TFormXML::ToolButtonLookClick);
    connect(ToolButtonNoSel, &QToolButton::clicked, this, &TFormXML::ToolButtonNoSelClick);
    connect(BitBtnDelRow, &QToolButton::clicked, this, &TFormXML::BitBtnDelRowClick);
    connect(ToolButtonClear, &QToolButton::clicked, this, &TFormXML::ToolButtonClearClick);
    connect(VarBitBtn1, &QToolButton::clicked, this, &TFormXML::VarBitBtn1Click);
    connect(MnuMetList, &QMenu::triggered, this,
            [this](QAction *action) { MnuMetListClick(action->text()); });
    // Copied at creation, before the workstation settings arrive: the label
    // list starts with the worksheet's labels.
    briefList_ = state_.Settings.Text(Key("NameListFldBrief"));
    // localizeForm returns a point size. The grids are resized only when that size differs from 8.
    const int points = localizeForm(this);
    if (points != 8)
        for (QWidget *grid :
             std::initializer_list<QWidget *>{StringGridXml, StringGridCsv, StringGridExcel})
            SetControlFontSize(grid, points);
    // The constructor resets the state once here; later shows do so only through showEvent.
    FormShow();
}

// caption defaults to message 138, the same caption the load's other boxes use.
void TFormXML::errorBox(const QString &text, int caption) {
    msgbox::show({MessageCaption(caption), text, msgbox::Critical, msgbox::Ok, msgbox::Ok});
}

// encodeName yields the path in the local 8-bit file-name encoding, which is what the std::string
// file APIs used here (SaveToFile) take.
std::string TFormXML::localName(const QString &path) {
    return QFile::encodeName(path).toStdString();
}

void TFormXML::SetEntryForms(TEntryForms *forms) {
    entryForms_ = forms;
    // A null forms pointer hides the update button again.
    BitBtnUpdate->setVisible(forms != nullptr);
}

// Esc is disabled by KeepOpenOnEscape, so this is reached from the close box, from "Выход" in the
// type choice and from BitBtnExitClick. While running_ is set, it only asks the run to stop and
// the dialog stays open.
void TFormXML::reject() {
    if (running_) {
        stopRequested_ = true;
        return;
    }
    QDialog::reject();
}

QTableView *TFormXML::makeGrid(TImportKind kind, QWidget *parent, const char *name) {
    auto *view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(Model(kind));
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels, so a resized font keeps its cells readable.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // After TLeftButtonSelectsFilter, this signal comes only from left presses; other buttons
    // reach GridMouseDown through MarkCellPresses.
    connect(view, &QTableView::pressed, this, [this, kind](const QModelIndex &index) {
        GridMouseDown(kind, index.column(), index.row());
    });
    // Only the left button moves the current cell, the row the preview
    // converts and "delete row" removes. A press of another button on a data
    // row's mark cell still makes that row current and toggles its mark, as
    // a left press does; on any cell it counts as a press on the grid.
    new TLeftButtonSelectsFilter(view);
    new MarkCellPresses(view, [this, kind, view](const QModelIndex &index) {
        // Only a mark cell of a data row (from kImportFirstDataRow down) becomes current; label
        // and header rows never do.
        if (index.column() == 0 && index.row() >= kImportFirstDataRow)
            view->setCurrentIndex(index);
        GridMouseDown(kind, index.column(), index.row());
    });
    // A left double click on a data row shows the converted record; the label row
    // edits. One below the last row or past the last column shows the current row.
    new TLeftDoubleClick(view, [this](const QModelIndex &index) {
        if (index.row() != kImportLabelRow)
            ToolButtonLookClick();
    });
    new TFreeAreaDoubleClick(view, [this] { ToolButtonLookClick(); });
    // The second press of a double click, of any button, is a press as well:
    // on a mark cell it toggles the mark back (after the record is shown).
    connect(view, &QTableView::doubleClicked, this, [this, kind](const QModelIndex &index) {
        GridMouseDown(kind, index.column(), index.row());
    });
    // Editing a label makes the table built from the old labels stale, so it is dropped.
    connect(Model(kind), &TImportGridModel::LabelEdited, this, [this] { table_.Clear(); });
    // A cell whose text does not fit shows it whole as the hint.
    new TMouseMoveFilter(view->viewport(),
                         [this, view](int x, int y) { ShowClippedTextHint(view, x, y, this); });
    return view;
}

// No range check: kind must be one of the three kinds.
TImportGridModel *TFormXML::Model(TImportKind kind) const {
    return models_[static_cast<int>(kind)];
}

// The order matters: the Excel grid is the answer whenever neither of the other two is shown,
// including when no grid is shown at all.
TImportKind TFormXML::CurrentKind() const {
    if (!StringGridXml->isHidden())
        return TImportKind::Xml;
    if (!StringGridCsv->isHidden())
        return TImportKind::Csv;
    return TImportKind::Excel;
}

QTableView *TFormXML::CurrentView() const {
    switch (CurrentKind()) {
    case TImportKind::Xml:
        return StringGridXml;
    case TImportKind::Csv:
        return StringGridCsv;
    case TImportKind::Excel:
        break;
    }
    return StringGridExcel;
}

int TFormXML::RadioIndex() const {
    return radioButtons_->checkedId();
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is turned off while all
// buttons are cleared. An id with no button leaves the choice as it was.
void TFormXML::SetRadioIndex(int index) {
    if (index < 0) {
        radioButtons_->setExclusive(false);
        for (QAbstractButton *b : radioButtons_->buttons())
            b->setChecked(false);
        radioButtons_->setExclusive(true);
        return;
    }
    if (QAbstractButton *b = radioButtons_->button(index))
        b->setChecked(true);
}

void TFormXML::showEvent(QShowEvent *event) {
    // Only shows that ShownByProgram accepts reset the window; other shows keep the grid and
    // marks.
    if (ShownByProgram(event))
        FormShow();
    QDialog::showEvent(event);
}

void TFormXML::enableGridCommands(bool on) {
    for (QWidget *w : std::initializer_list<QWidget *>{
             BitBtnOk, BitBtnUpdate, BitBtnTable, BitBtnDelRow, ToolButtonLook, ToolButtonClear,
             ToolButtonNoSel, VarBitBtn1})
        w->setEnabled(on);
    // The switch needs a brief menu to switch to.
    ToolButtonFullBr->setEnabled(on && !state_.Settings.Text(Key("NameListFldBrief")).empty());
}

void TFormXML::commitLabelEditors() {
    for (QTableView *view : {StringGridXml, StringGridCsv, StringGridExcel})
        CommitCellEditor(view);
}

void TFormXML::FormShow() {
    // Every piece of per-file state is cleared, so the window opens on the type choice with no
    // grid and with all grid commands disabled.
    labelTexts_.Clear();
    labelItems_.clear();
    hasData_ = false;
    rowOffset_ = 0;
    headerMenu_.clear();
    table_.Clear();
    setWindowTitle(firstCaption_);
    PanelForExcel->hide();
    StringGridXml->hide();
    StringGridCsv->hide();
    LabelXML->hide();
    LabelCSV->hide();
    LabelExcel->hide();
    enableGridCommands(false);
    for (int k = 0; k < 3; ++k) {
        const bool excel = k == static_cast<int>(TImportKind::Excel);
        // Each model restarts empty: 3 by 3 for the spreadsheet and 4 by 4 for XML and CSV.
        models_[k]->Grid().Reset(excel ? 3 : 4, excel ? 3 : 4);
        models_[k]->Refresh();
    }
    CheckBoxUpdif->setChecked(state_.Settings.On(Key("RecUpdif")));
    // Format checking starts on at every show, whereas Актуализация follows the RecUpdif setting.
    CheckBoxFLC->setChecked(true);
    // The file type chosen before the window was closed stays chosen ("Выход",
    // which closed it, does not); "Файл" acts only with a type.
    if (RadioIndex() == 3)
        SetRadioIndex(-1);
    RadioGroup1->show();
    const int type = RadioIndex();
    // "Файл" is enabled only for one of the three file types (0 to 2).
    BitBtnOpen->setEnabled(type >= 0 && type < 3);
    BitBtnExit->setEnabled(true);
    RadioGroup1->setFocus();
}

void TFormXML::RadioGroup1Click() {
    const int index = RadioIndex();
    if (index == 3) {
        // reject either closes the window or, during a run, only requests a stop.
        reject();
        return;
    }
    BitBtnOpen->setEnabled(index >= 0 && index < 3);
    // The label list is rebuilt for the next file.
    labelItems_.clear();
}

void TFormXML::resetGrid(TImportKind kind) {
    // Always 3 by 3, whatever the kind, unlike FormShow's 4 by 4 for XML and CSV.
    Model(kind)->Grid().Reset(3, 3);
    Model(kind)->Refresh();
    rowOffset_ = 0;
    hasData_ = false;
}

// Returns true (append) only when the grid already holds data and the user answers Yes. Otherwise
// the grid of that kind is reset and false is returned.
bool TFormXML::askAppend(TImportKind kind) {
    if (hasData_ &&
        msgbox::show({MessageCaption(138, false),
                      QStringLiteral("Данные нового файла в таблицу добавить?"), msgbox::Warning,
                      msgbox::Yes | msgbox::No, msgbox::Yes}) == msgbox::Yes)
        return true;
    resetGrid(kind);
    return false;
}

void TFormXML::showGrid(TImportKind kind, const QString &path) {
    StringGridXml->setVisible(kind == TImportKind::Xml);
    StringGridCsv->setVisible(kind == TImportKind::Csv);
    PanelForExcel->setVisible(kind == TImportKind::Excel);
    LabelXML->setVisible(kind == TImportKind::Xml);
    LabelCSV->setVisible(kind == TImportKind::Csv);
    LabelExcel->setVisible(kind == TImportKind::Excel);
    RadioGroup1->hide();
    // The caption gains ". Файл " and the path; FormShow and BitBtnExitClick restore
    // firstCaption_.
    setWindowTitle(firstCaption_ + QStringLiteral(". Файл ") + path);
    enableGridCommands(true);
    BitBtnExit->setEnabled(true);
    Model(kind)->Refresh();
    // Widths are set after Refresh so they match the new column count.
    widenColumns(CurrentView());
}

// The fixed columns fit their texts; when the columns do not fill the grid,
// the data columns share the rest and the last one takes what is left.
void TFormXML::widenColumns(QTableView *view) {
    const QFontMetrics metrics = view->fontMetrics();
    view->setColumnWidth(0, 24);
    view->setColumnWidth(1, metrics.horizontalAdvance(QStringLiteral("Метка KVORN")) + 16);
    const int columns = view->model()->columnCount();
    // With no data columns, only the mark and label columns get widths.
    if (columns <= kImportFirstDataColumn)
        return;
    // Each data column starts 14 'x' characters wide. used counts one pixel per column for the
    // grid lines, plus 2 for the fixed pair.
    const int base = metrics.horizontalAdvance(QLatin1Char('x')) * 14;
    int used = view->columnWidth(0) + view->columnWidth(1) + 2;
    for (int c = kImportFirstDataColumn; c < columns; ++c) {
        view->setColumnWidth(c, base);
        used += base + 1;
    }
    const int width = view->viewport()->width();
    // Columns that already overflow the viewport keep their base width, and the grid scrolls.
    if (used >= width)
        return;
    const int dataColumns = columns - kImportFirstDataColumn;
    // Example: a viewport of 700, used of 400 and 3 data columns give extra = 100. The first two
    // get base + 100 and the last gets base + 300 − 200 − 1 = base + 99, so rounding leftovers
    // land on the last column.
    const int extra = (width - used) / dataColumns;
    for (int c = kImportFirstDataColumn; c < columns - 1; ++c)
        view->setColumnWidth(c, base + extra);
    view->setColumnWidth(columns - 1, base + (width - used) - extra * (dataColumns - 1) - 1);
}

void TFormXML::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The grid's widths follow the new viewport width.
    if (QTableView *view = CurrentView(); !view->isHidden() || !PanelForExcel->isHidden())
        widenColumns(view);
}

void TFormXML::progress(int percent) {
    ProgressBar1->setVisible(true);
    // The bar repaints only when the percentage changes, so a call per row costs little.
    if (ProgressBar1->value() != percent) {
        ProgressBar1->setValue(percent);
        // ExcludeUserInputEvents lets the bar repaint without acting on clicks or keys in the
        // middle of the load.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TFormXML::hideProgress() {
    ProgressBar1->setVisible(false);
}

void TFormXML::GridMouseDown(TImportKind kind, int column, int row) {
    // Column 0 is the mark column; presses elsewhere only re-check the marks.
    if (column == 0)
        Model(kind)->ToggleMark(row);
    // The buttons are only enabled here, never disabled, whatever marks remain.
    if (Model(kind)->Grid().HasMarks()) {
        BitBtnOk->setEnabled(true);
        BitBtnUpdate->setEnabled(true);
    }
}

void TFormXML::ToolButtonNoSelClick() {
    // A label still open in an editor is committed first, so the grid the command reads is
    // complete.
    commitLabelEditors();
    Model(CurrentKind())->ClearMarks();
}

void TFormXML::BitBtnDelRowClick() {
    commitLabelEditors();
    // Deletes the row of the current cell, which only the left button or a mark-cell press moves.
    Model(CurrentKind())->DeleteRow(CurrentView()->currentIndex().row());
}

void TFormXML::ToolButtonClearClick() {
    commitLabelEditors();
    // Only the shown grid is emptied, but the marks and label texts of all three kinds are
    // cleared.
    resetGrid(CurrentKind());
    labelTexts_.Clear();
    for (int k = 0; k < 3; ++k)
        models_[k]->Grid().ClearMarks();
}

void TFormXML::BitBtnExitClick() {
    // The file is left: the caption no longer names it.
    setWindowTitle(firstCaption_);
    labelTexts_.Clear();
    searchMenu_.Clear();
    StringGridXml->hide();
    StringGridCsv->hide();
    PanelForExcel->hide();
    LabelXML->hide();
    LabelCSV->hide();
    LabelExcel->hide();
    RadioGroup1->show();
    enableGridCommands(false);
    hasData_ = false;
    rowOffset_ = 0;
    table_.Clear();
    for (int k = 0; k < 3; ++k)
        models_[k]->Grid().ClearMarks();
    const int index = RadioIndex();
    // With no type chosen, or with "Выход" checked, the button closes the window. Otherwise it
    // returns to the type choice with the type unchecked and "Файл" disabled until a new pick.
    if (index < 0 || index == 3) {
        reject();
        return;
    }
    SetRadioIndex(-1);
    BitBtnOpen->setEnabled(false);
}

void TFormXML::showProtocol(const QString &caption, const QStringList &lines) {
    // The log window is shown modally only when FormLog exists; the lines go to the operation log
    // in either case.
    if (FormLog) {
        FormLog->setWindowTitle(caption);
        FormLog->LogMemo->setPlainText(lines.join(QLatin1Char('\n')));
        FormLog->exec();
    }
    WriteOperationLog(0, caption, lines);
}

void TFormXML::BitBtnOkClick() {
    // Another window's request holds the server: every row would be refused,
    // so the click loads nothing and the window stays as it was.
    if (IsRequestInProgressMy())
        return;
    commitLabelEditors();
    LabelXML->hide();
    LabelCSV->hide();
    LabelExcel->hide();
    const TImportKind kind = CurrentKind();
    const TImportGrid &grid = Model(kind)->Grid();
    QString error;
    // Rebuilds table_ from the current labels; any error text comes back in error.
    if (!BuildFieldSelectionTable(grid, ImportRecordType, table_, error)) {
        errorBox(error);
        return;
    }
    if (table_.IsEmpty()) {
        errorBox(kNoTable);
        return;
    }
    TLoadOptions options;
    options.Kind = kind;
    options.RecordType = ImportRecordType;
    options.TagVid = state_.Settings.Int(Key("TagVid"));
    options.Check = CheckBoxFLC->isChecked();
    options.Actualize = CheckBoxUpdif->isChecked();
    options.Database = state_.CurrentPaneRecord().DbName;
    // The store writes to the current pane's database, and DbnFLC names the database used for
    // format checking.
    TServerImportStore store(options.Database, state_.Settings.Text(Key("DbnFLC")));
    // progress runs per step and shows the bar; hideProgress runs after both success and failure.
    const bool loaded = LoadImportRows(grid, table_, options, store, lastLoad_, error,
                                       [this](int p) { progress(p); });
    hideProgress();
    if (!loaded) {
        errorBox(error);
        return;
    }
    const QString created = AnsiToWide(CreatedRecordsText(lastLoad_));
    // A non-empty protocol is shown with the created-records line appended. With no protocol but
    // created records, a box reports them and load and update are disabled, so the same rows are
    // not loaded twice.
    if (!lastLoad_.Protocol.IsEmpty()) {
        QStringList lines = wideLines(lastLoad_.Protocol);
        lines.append(created);
        showProtocol(kind == TImportKind::Xml ? QStringLiteral("Импорт файла XML")
                                              : QStringLiteral("Импорт файла "),
                     lines);
    } else if (lastLoad_.FirstMfn > 0) {
        msgbox::warning(MessageCaption(138, false), created);
        BitBtnOk->setEnabled(false);
        BitBtnUpdate->setEnabled(false);
    }
    // The tables are offered for saving only when the load created at least one record (FirstMfn >
    // 0).
    if (lastLoad_.FirstMfn > 0)
        keepTables();
}

// Fills FormExcelFst with the names the table files will be saved under: "<base>.fst" from the
// source file and the NameRdr setting, and the pairs file from the held correspondence name or
// "<base>.mnu".
void TFormXML::keepTables() {
    const TWorkstationSettings &s = state_.Settings;
    const std::string base = ImportTableBaseName(localName(SourceFileName), s.Text(Key("NameRdr")));
    FormExcelFst->Edit1->setText(QString::fromLocal8Bit(base.c_str()) + QStringLiteral(".fst"));
    QString held = correspondenceName_;
    if (held.isEmpty()) {
        FormExcelFst->Edit3->setText(QString::fromLocal8Bit(base.c_str()) + QStringLiteral(".mnu"));
    } else {
        // Only the file's own name is cut at its first ".": the folders above
        // it may hold dots of their own.
        const qsizetype name = held.lastIndexOf(QLatin1Char('/')) + 1;
        // Example: "/data.v2/map.old.mnu" becomes "/data.v2/map", which then gets ".mnu" again.
        held = held.left(name) + held.mid(name).section(QLatin1Char('.'), 0, 0);
        correspondenceName_ = held;
        FormExcelFst->Edit3->setText(held + QStringLiteral(".mnu"));
    }
    // Computed before the dialog runs, so it follows the name held before any edit: "/w/map" gives
    // "mapText.mnu", and no name gives "Text.mnu".
    const QString textFile =
        correspondenceName_.isEmpty()
            ? QStringLiteral("Text.mnu")
            : QFileInfo(correspondenceName_).fileName().section(QLatin1Char('.'), 0, 0) +
                  QStringLiteral("Text.mnu");
    // Cancelling the dialog saves nothing and keeps the trimmed correspondence name.
    if (FormExcelFst->exec() != QDialog::Accepted)
        return;
    // The edited pairs name is kept for the next save in this window.
    correspondenceName_ = FormExcelFst->Edit3->text();
    const QString work = WorkFolder();
    QStringList note;
    const QString tableName = FormExcelFst->Edit1->text().trimmed();
    if (!tableName.isEmpty()) {
        // Only the typed name's file part is used, so the table always lands in the work folder.
        const QString name = QFileInfo(tableName).fileName();
        if (!table_.Lines.SaveToFile(localName(work + name))) {
            errorBox(QStringLiteral("Не удалось записать файл ") + work + name);
            return;
        }
        note.append(QStringLiteral("В папке ") + work + QStringLiteral(" создан файл ") + name +
                    QStringLiteral(". "));
        if (FormExcelFst->AddToList()) {
            std::string list = s.Text(Key("IMPORTMnu"));
            // A list name without a dot is taken as a .mnu file.
            if (list.find('.') == std::string::npos)
                list += ".mnu";
            const std::string database = state_.CurrentPaneRecord().DbName;
            // The list entry's code is the table's file name up to its first dot.
            const std::string code = WideToAnsi(name.section(QLatin1Char('.'), 0, 0));
            TStringList lines;
            // Only a list read whole is written back: a failed read is no empty list.
            const int read = GetServerTextFile("10", database, list, lines);
            if (read != 1) {
                errorBox(QStringLiteral("Список импорта ") + AnsiToWide(list) +
                         QStringLiteral(" не прочитан (код %1), таблица ").arg(read) + name +
                         QStringLiteral(" в него не добавлена"));
            } else if (AddToImportList(lines, code, WideToAnsi(FormExcelFst->Edit2->text()))) {
                TStringList answer;
                const int written = PutServerTextFile("10", database, list, lines, answer);
                // A failed write is reported but does not stop the pairs file from being saved.
                if (!ServerFileWritten(written, answer))
                    errorBox(QStringLiteral("Список импорта ") + AnsiToWide(list) +
                             QStringLiteral(" не записан на сервер (код ") +
                             AnsiToWide(ServerAnswerCode(written, answer)) + QStringLiteral(")"));
            }
        }
    }
    QString pairsName = QFileInfo(correspondenceName_).fileName();
    // With no correspondence name, the pairs go to ColonMetka.mnu.
    if (pairsName.isEmpty())
        pairsName = QStringLiteral("ColonMetka.mnu");
    if (!table_.Pairs.SaveToFile(localName(work + pairsName))) {
        errorBox(QStringLiteral("Не удалось записать файл ") + work + pairsName);
        return;
    }
    note.append(QStringLiteral("В папке ") + work + QStringLiteral(" создан файл ") + pairsName +
                QStringLiteral(". "));
    // The label texts are saved only when some exist; the result of that write is not checked.
    if (!labelTexts_.IsEmpty())
        labelTexts_.SaveToFile(localName(work + textFile));
    // All notes go into a single line of the protocol.
    showProtocol(QStringLiteral("Импорт файла "), {note.join(QString())});
}
