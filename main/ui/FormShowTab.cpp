/*
 * A non-modal window that shows the link pane's records either as a brief list or as a table built
 * from a worksheet, switched by a pair of radio buttons. Every table shown through ShowGridTable
 * is also kept in buffer_ under a name and added to ComboBoxTab, so that item i of the choice
 * restores table i of the buffer. The fillers write into StringGrid1 through the grid_ adapter,
 * and column 0 is kept at width 0 after each refill and resize. The Save button writes grid_ to a
 * file, offering formats that depend on the current view.
 */
#include "FormShowTab.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SafeFile.h"
#include "controls/EscapeClosesNothing.h"
#include "controls/FileDialog.h"
#include "controls/HintHelpers.h"
#include "controls/LeftButtonSelects.h"
#include "controls/ListGrid.h"
#include "controls/Localize.h"
#include "controls/MouseMoveFilter.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/BooksState.h"
#include "main/Interrupt.h"
#include "main/LinkFillers.h"
#include "main/ui/GridAdapter.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

TFormShowTab *FormShowTab = nullptr;

// The caption used for the table view.
QString TableView691Caption() {
    return QStringLiteral("Данные по книгообеспеченности (поле 691)");
}

namespace {

// Today's date in the locale's short form; it prefixes the title put into EditTitle.
QString showTabToday() {
    return QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

} // namespace

TFormShowTab::TFormShowTab(TBooksState &state, QWidget *parent) : QDialog(parent), state_(state) {
    setObjectName("FormShowTab");
    setModal(false);
    resize(760, 480);

    PanelTopShowTab = new QWidget(this);
    PanelTopShowTab->setObjectName("PanelTopShowTab");
    RadioGroup1 = new QGroupBox(PanelTopShowTab);
    RadioGroup1->setObjectName("RadioGroup1");
    RadioGroup1Item0 = new QRadioButton(QStringLiteral("Список    "), RadioGroup1);
    RadioGroup1Item0->setObjectName("RadioGroup1Item0");
    RadioGroup1Item1 = new QRadioButton(QStringLiteral("Таблица"), RadioGroup1);
    RadioGroup1Item1->setObjectName("RadioGroup1Item1");
    auto *radios = new QHBoxLayout(RadioGroup1);
    radios->addWidget(RadioGroup1Item0);
    radios->addWidget(RadioGroup1Item1);
    Label3 = new QLabel(QStringLiteral(" Для БД:   "), PanelTopShowTab);
    Label3->setObjectName("Label3");
    Label3->hide();
    auto *top = new QHBoxLayout(PanelTopShowTab);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(RadioGroup1);
    top->addStretch();
    top->addWidget(Label3);

    StringGrid1 = new TListStringGrid(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedRows(1);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only the left button selects a row.
    new TLeftButtonSelectsFilter(StringGrid1);
    // The fillers, the buffer and the save step all reach StringGrid1 through this adapter.
    grid_ = std::make_unique<TGridAdapter>(StringGrid1);

    PanelEdit = new QWidget(this);
    PanelEdit->setObjectName("PanelEdit");
    Label1 = new QLabel(QStringLiteral("Заголовок: "), PanelEdit);
    Label1->setObjectName("Label1");
    EditTitle = new QLineEdit(PanelEdit);
    EditTitle->setObjectName("EditTitle");
    auto *edit = new QHBoxLayout(PanelEdit);
    edit->setContentsMargins(4, 2, 4, 2);
    edit->addWidget(Label1);
    edit->addWidget(EditTitle, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    BitBtnSave = new QPushButton(QStringLiteral("@256"), Panel2);
    BitBtnSave->setObjectName("BitBtnSave");
    Label2 = new QLabel(QStringLiteral("Таблица: "), Panel2);
    Label2->setObjectName("Label2");
    ComboBoxTab = new QComboBox(Panel2);
    ComboBoxTab->setObjectName("ComboBoxTab");
    ComboBoxTab->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxTab->setMinimumContentsLength(24);
    BitBtnCansel = new QPushButton(QStringLiteral("@90"), Panel2);
    BitBtnCansel->setObjectName("BitBtnCansel");
    // Neither button is the window's default: Enter in the title or in the
    // grid saves nothing. A focused button still takes Enter.
    for (QPushButton *button : {BitBtnSave, BitBtnCansel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The window has no Cancel button: Esc closes nothing. The close button
    // and the window's close box still close it.
    KeepOpenOnEscape(this);
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(BitBtnSave);
    bottom->addSpacing(12);
    bottom->addWidget(Label2);
    bottom->addWidget(ComboBoxTab, 1);
    bottom->addSpacing(12);
    bottom->addWidget(BitBtnCansel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTopShowTab);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(PanelEdit);
    layout->addWidget(Panel2);

    localizeForm(this);
    // Column 0 is hidden: the shown data starts at column 1.
    StringGrid1->setColumnWidth(0, 0);

    // The view runs when the user changes it. Qt reports a click (or Space)
    // on the item already chosen too, which would read every record again and
    // keep the table once more: such a click does nothing. The program's own
    // setChecked sends no click, so it runs nothing either.
    // While a request of another window runs the change does nothing: the
    // item chosen before is put back.
    for (QRadioButton *item : {RadioGroup1Item0, RadioGroup1Item1}) {
        // The press arrives before the click moves the check, so this records whether the item was
        // already chosen.
        connect(item, &QRadioButton::pressed, this,
                [this, item] { chosenWhenPressed_ = item->isChecked(); });
        connect(item, &QRadioButton::clicked, this, [this, item] {
            if (chosenWhenPressed_)
                return;
            if (IsRequestInProgressMy()) {
                // By the time of the click the check has moved to item, so the other item is the
                // one that was chosen before.
                QRadioButton *before =
                    item == RadioGroup1Item0 ? RadioGroup1Item1 : RadioGroup1Item0;
                before->setChecked(true);
                return;
            }
            RadioGroup1Click();
        });
    }
    connect(ComboBoxTab, &QComboBox::activated, this, &TFormShowTab::ComboBoxTabChange);
    connect(BitBtnSave, &QPushButton::clicked, this, &TFormShowTab::BitBtnSaveClick);
    connect(BitBtnCansel, &QPushButton::clicked, this, &TFormShowTab::BitBtnCanselClick);
    new TMouseMoveFilter(StringGrid1->viewport(),
                         [this](int x, int y) { StringGrid1MouseMove(x, y); });
}

TFormShowTab::~TFormShowTab() {
    // The main window owns the window; the global must not outlive it.
    if (FormShowTab == this)
        FormShowTab = nullptr;
}

bool TFormShowTab::TableView() const {
    return RadioGroup1Item1->isChecked();
}

void TFormShowTab::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    Panel1Resize();
}

void TFormShowTab::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    Panel1Resize();
}

void TFormShowTab::ShowGridTable(const TGridAccess *source, const std::string &rowFormat,
                                 const QString &caption) {
    setWindowTitle(caption);
    int sourceColumns = 0;
    // A source other than grid_ is copied cell by cell from column 1 onward, keeping at least two
    // rows (the header plus one). When grid_ itself is the source its content is already in place.
    if (source && source != grid_.get()) {
        StringGrid1->SetRowCount(std::max(2, source->RowCount()));
        StringGrid1->SetColCount(source->ColCount());
        for (int r = 0; r < source->RowCount(); ++r)
            for (int c = 1; c < source->ColCount(); ++c)
                StringGrid1->SetCellText(c, r, source->Cells(c, r));
    }
    if (source)
        sourceColumns = source->ColCount();
    StringGrid1->setColumnWidth(0, 0);
    if (!rowFormat.empty()) {
        const TEntryContext &pane = state_.CurrentPaneRecord();
        // The rows are the current pane's table rows plus the header row, at least 2, and the page
        // is filled from row 0 with the link query and filter.
        StringGrid1->SetRowCount(std::max(2, pane.TableRows.Count() + 1));
        FillLinkTablePage(state_, *grid_, 0, state_.Link.Query, state_.Link.TableFilter,
                          state_.Link.KeyPrefix + rowFormat);
    }
    const TLinkPaneTexts link = linkTexts();
    // The table is kept and its name added as the last choice item, which is then selected, so
    // combo indices stay in step with the buffer.
    buffer_.Keep(*grid_, sourceColumns, wideToUtf8(link.Title));
    EditTitle->setText(showTabToday() + u'-' + link.Title + link.TitleDop);
    ComboBoxTab->addItem(link.Title);
    ComboBoxTab->setCurrentIndex(ComboBoxTab->count() - 1);
    // This scrolls to row 1, or to row 0 when the grid has only the header row.
    StringGrid1->scrollToItem(StringGrid1->CellItem(1, std::min(1, StringGrid1->RowCount() - 1)));
}

void TFormShowTab::ShowWssTable(const QString &caption, const std::string &worksheet) {
    // The wait cursor is restored on each of the three return paths; on the missing-worksheet path
    // that happens before the message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With no worksheet set, the brief list is shown instead.
    if (worksheet.empty()) {
        ShowBriefListTable(caption);
        QApplication::restoreOverrideCursor();
        return;
    }
    const TWssTableResult result = BuildWssTable(state_, *grid_, worksheet, Progress);
    // When the worksheet is missing, its name is added to the error message and nothing is shown
    // or kept.
    if (result.WorksheetMissing) {
        QApplication::restoreOverrideCursor();
        msgbox::error(MessageCaption(140, false),
                      MessageTable().Message(139) + u' ' + AnsiToWide(worksheet));
        return;
    }
    // Progress may be null.
    if (Progress)
        Progress->HideTotals();
    // The database label appears only when more than one database contributed, joined as in "A,
    // B".
    if (result.Databases.size() > 1) {
        Label3->setText(QStringLiteral(" Для БД: ") + result.Databases.join(QStringLiteral(", ")));
        Label3->show();
    } else {
        Label3->hide();
    }
    // Passing grid_ as the source copies nothing; it only sets the caption, keeps the table and
    // adds its choice item.
    ShowGridTable(grid_.get(), {}, caption);
    Panel1Resize();
    QApplication::restoreOverrideCursor();
}

void TFormShowTab::ShowBriefListTable(const QString &caption) {
    FillBriefListTable(state_, *grid_, state_.Settings.On(Key("ShowAnalog")));
    // The header cell of column 1 is set after the fill, so the pane's brief header is the one
    // shown.
    StringGrid1->SetCellText(1, 0, linkTexts().BriefHeader);
    setWindowTitle(caption);
    // The table choice keeps its items: item i always names table i of the buffer.
    Panel1Resize();
}

TFormShowTab::TLinkPaneTexts TFormShowTab::linkTexts() const {
    // With no LinkPaneTexts callback set, all texts are empty.
    return LinkPaneTexts ? LinkPaneTexts() : TLinkPaneTexts{};
}

QString TFormShowTab::listTitle() const {
    const TLinkPaneTexts link = linkTexts();
    if (link.DatabasesLabel.isEmpty())
        return link.Title;
    // For example, the title "X" with the label "Y" gives "X. Y".
    return link.Title + QStringLiteral(". ") + link.DatabasesLabel;
}

void TFormShowTab::RadioGroup1Click() {
    // The window stays open while the user works in the panes: the list and
    // the table are the link pane's, as when the window was opened.
    state_.CurrentPane = kLinkPane;
    // TableView() is read after the click has moved the check, so it names the newly chosen view.
    if (TableView()) {
        ShowWssTable(TableView691Caption(), state_.Settings.Text(Key("WssFor691")));
    } else {
        Label3->hide();
        ShowBriefListTable(listTitle());
    }
    Panel1Resize();
}

void TFormShowTab::ComboBoxTabChange() {
    const int k = ComboBoxTab->currentIndex();
    // When Restore returns false for k, the grid and titles stay as they were.
    if (!buffer_.Restore(k, *grid_))
        return;
    const QString name = utf8ToWide(buffer_.Names[k]);
    EditTitle->setText(showTabToday() + u'-' + name);
    setWindowTitle(name);
    StringGrid1->setColumnWidth(0, 0);
    if (StringGrid1->RowCount() > 1) {
        StringGrid1->selectRow(1);
        StringGrid1->scrollToItem(StringGrid1->CellItem(1, 1));
    }
    Panel1Resize();
}

// Each visible column is first sized to its header text plus 13 pixels; used counts one extra
// pixel per column for the grid line. When space is left over, extra is shared among the middle
// columns and the last column takes what remains, at least 20. For example, a 700-pixel viewport
// with headers 87 and 107 wide gives widths 100 and 120 and used 222; extra is 478/3 = 159, column
// 1 becomes 259, taken is 260 and the last column gets 439. When the headers do not fit, they keep
// their widths and the grid scrolls.
void TFormShowTab::Panel1Resize() {
    const QFontMetrics metrics(StringGrid1->font());
    StringGrid1->setColumnWidth(0, 0);
    int used = 0;
    const int columns = StringGrid1->ColCount();
    for (int c = 1; c < columns; ++c) {
        const int width = metrics.horizontalAdvance(StringGrid1->Cells(c, 0)) + 5 + 8;
        StringGrid1->setColumnWidth(c, width);
        used += width + 1;
    }
    // The divisor counts the hidden column 0 too, but the last column's remainder makes up the
    // difference.
    const int room = StringGrid1->viewport()->width();
    if (columns > 1 && used < room) {
        const int extra = (room - used) / columns;
        int taken = 0;
        for (int c = 1; c < columns - 1; ++c) {
            StringGrid1->setColumnWidth(c, StringGrid1->columnWidth(c) + extra);
            taken += StringGrid1->columnWidth(c) + 1;
        }
        StringGrid1->setColumnWidth(columns - 1, std::max(20, room - taken - 1));
    }
}

void TFormShowTab::BitBtnSaveClick() {
    const bool tableView = TableView();
    const QStringList filters =
        tableView ? QStringList{QStringLiteral("Сохранение файла в виде xls (*.xls)"),
                                QStringLiteral("Сохранение файла в виде csv (*.csv)"),
                                QStringLiteral("Сохранение файла в виде txt (*.txt)"),
                                QStringLiteral("Сохранение файла в виде html (*.htm)")}
                  : QStringList{QStringLiteral("Сохранение файла в виде списка txt (*.txt)"),
                                QStringLiteral("Сохранение файла в виде xls (*.xls)")};
    QString selected = filters.first();
    // The work folder is read here, not when the window is made: that is
    // before the login brings the workstation ini that sets it.
    const QString folder = SaveFolder.isEmpty() ? WorkFolder() : SaveFolder;
    // DontConfirmOverwrite: the dialog itself asks nothing when the file already exists.
    const QString chosen = FileDialog::getSaveFileName(
        this,
        tableView ? QStringLiteral("Сохранение файла в виде xls, csv, txt, html")
                  : QStringLiteral("Сохранение файла в виде таблицы/списка"),
        folder, filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    // The chosen folder is remembered for the next save from this window.
    SaveFolder = QFileInfo(chosen).absolutePath();
    // The filter number is 1-based; a selected filter that is not in the list counts as the first.
    const int filterIndex = std::max(0, static_cast<int>(filters.indexOf(selected))) + 1;
    const QString name = TableSaveFileName(chosen, tableView, filterIndex);
    const TStringList lines =
        TableSaveLines(*grid_, EditTitle->text(), TableSaveForm(tableView, filterIndex),
                       state_.Settings.Text(Key("SepCSV")));
    // When writing fails, an error names the file and no success message follows.
    if (!WriteTableFile(name, lines)) {
        msgbox::error(MessageCaption(140, false), FileNotWrittenText(name));
        return;
    }
    msgbox::warning(MessageCaption(138, false), MessageTable().Message(569) + u' ' + name);
}

void TFormShowTab::BitBtnCanselClick() {
    // This closes the window the same way as its close box.
    close();
}

void TFormShowTab::StringGrid1MouseMove(int x, int y) {
    ShowClippedTextHint(StringGrid1, x, y, this);
}
