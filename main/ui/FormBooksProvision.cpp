// The provision commands of the link pane (compute the provision table, show
// the stored current values, recompute for a branch) and the personal
// settings launcher. The logic is in provision/ProvisionCommands.h and
// main/PrivateSettings.h; the handlers drive the link pane's widgets.
#include "FormBooks.h"
#include "FormBooksLinkView.h"
#include "MnuPrivateForm.h"
#include "SetPrivateForm.h"
#include "StatusPanels.h"
#include "WindowsColors.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/Form4.h"
#include "controls/HintComboBox.h"
#include "controls/WindowHelpers.h"
#include "main/LinkFillers.h"
#include "main/LinkPaging.h"
#include "main/LinkRefill.h"
#include "main/RecordMarks.h"
#include "main/Startup.h"
#include "provision/CalcKKO.h"
#include "provision/KKOView.h"
#include "provision/ProvisionCommands.h"
#include "provision/ui/FormFilial.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "server/WaitForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <vector>

// What the provision calculation shows in the main window: the link pane's
// table, totals panel, provision header and progress bar.
class TKKOLinkWidgets : public QObject, public TKKOView, public TKKOProgress {
public:
    explicit TKKOLinkWidgets(TFormBooks &form) : QObject(&form), f_(form) {}

    void ProcessMessages() override { QCoreApplication::processEvents(); }
    // The batch-job window's label; the main window has none.
    void ShowMfnLabel(const QString &) override {}
    void HideMfnLabel() override {}
    void ShowTotalsPanel(bool stopButton) override {
        f_.PanelForTotal->show();
        f_.ToolBarIntrupt->setVisible(stopButton);
    }
    void HideStopButton() override { f_.ToolBarIntrupt->hide(); }
    void SetHeaderSection(int section, const QString &caption) override {
        f_.HeaderKKO->model()->setHeaderData(section, Qt::Horizontal, caption);
    }
    void SetHalfYearLabel(const QString &caption) override {
        f_.LabelLinkTitDop->setText(caption);
        f_.LabelLinkTitDop->show();
    }
    // The filter-mask dialog's row; that dialog reads it from the table.
    void SetMaskRow(const QStringList &) override {}
    void TableChanged(const TKKOTable &table) override { f_.StrgTabLink->SetCells(table.Cells); }
    void ShowDatabasesLabel(const QString &caption) override {
        f_.LabelPanelForTotalDBN->setText(caption);
        f_.PanelForTotalLeft->setFixedWidth(f_.LabelPanelForTotalDBN->sizeHint().width() + 4);
        f_.PanelForTotalLeft->show();
    }
    void ShowResultTable(const TKKOTable &table) override {
        f_.StrgTabLink->SetCells(table.Cells);
        // The separator row above the total rows is a line 1 pixel high (the
        // grid's rows may then be lower than its font).
        const int separator = f_.State().Provision.SeparatorRow;
        if (separator > 0 && separator < f_.StrgTabLink->RowCount()) {
            f_.StrgTabLink->verticalHeader()->setMinimumSectionSize(1);
            f_.StrgTabLink->setRowHeight(separator, 1);
        }
        f_.StrgLink->hide();
        f_.StrgTabLink->show();
    }
    void SetTotalsCaption(const QString &caption) override {
        f_.LabelPanelForTotal->setText(caption);
    }

    void PlaceProgress(bool besideStopButton) override {
        f_.PanelForTotal->show();
        f_.ToolBarIntrupt->setVisible(besideStopButton);
        f_.ProgressBar1->setValue(0);
        f_.ProgressBar1->show();
    }
    void SetProgress(int percent) override { f_.ProgressBar1->setValue(percent); }
    bool ProgressVisible() const override { return !f_.ProgressBar1->isHidden(); }
    void HideProgress() override { f_.ProgressBar1->hide(); }

private:
    TFormBooks &f_;
};

namespace {

bool provisionRequestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

void provisionGridColour(TMyAdvStringGrid *grid, const QColor &colour) {
    QPalette colours = grid->palette();
    colours.setColor(QPalette::Base, colour);
    grid->setPalette(colours);
}

// The colour of a computed table (red 241, green 255, blue 255).
const QColor kProvisionTableColour(241, 255, 255);

bool isBokoWorksheet(std::string name) {
    name = asciiUpperCase(name);
    if (name.find('.') == std::string::npos)
        name += ".WSS";
    return name == "!BOKO.WSS";
}

} // namespace

void TFormBooks::createProvisionCommands() {
    kkoView_ = new TKKOLinkWidgets(*this);
    // The provision header has three sections: the description, autumn, spring.
    HeaderKKO->model()->insertColumns(HeaderKKO->model()->columnCount(),
                                      3 - HeaderKKO->model()->columnCount());
    HeaderKKO->model()->setHeaderData(0, Qt::Horizontal, QString());
    connect(ToolButtonKum, &QToolButton::clicked, this, &TFormBooks::ToolButtonKumClick);
    connect(ToolButton693, &QToolButton::clicked, this, &TFormBooks::ToolButton693Click);
    connect(ToolButtonFilial, &QToolButton::clicked, this, &TFormBooks::ToolButtonFilialClick);
    // A column of the shown table that changes its width takes its header along.
    connect(StrgTabLink->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (StrgTabLink->isVisible() && HeaderKKO->isVisible() && HeaderKKO->height() > 0)
            layoutProvisionHeader();
    });
    connect(ToolButtonSetPrive, &QToolButton::clicked, this, &TFormBooks::ToolButtonSetPriveClick);
    connect(MenuServSetPriv, &QAction::triggered, this, &TFormBooks::ToolButtonSetPriveClick);
}

TForm4 &TFormBooks::LiteratureDialog() {
    if (Form4)
        return *Form4;
    if (!ownForm4_)
        ownForm4_ = new TForm4(this);
    return *ownForm4_;
}

TFormFilial &TFormBooks::BranchDialog() {
    TFormFilial *dialog = FormFilial ? FormFilial : ownFormFilial_.data();
    if (!dialog) {
        ownFormFilial_ = new TFormFilial(this);
        dialog = ownFormFilial_;
    }
    if (dialog->ItemCount() != state_.Branches.Count() + 1)
        dialog->SetBranches(state_.Branches);
    return *dialog;
}

TSetPrivateForm &TFormBooks::PrivateSettingsDialog() {
    if (SetPrivateForm)
        return *SetPrivateForm;
    // Made here, it is the program's window: the editors' private values are its.
    if (!ownSetPrivateForm_)
        ownSetPrivateForm_ = new TSetPrivateForm(state_, this);
    SetPrivateForm = ownSetPrivateForm_;
    return *ownSetPrivateForm_;
}

// The provision views lay their own columns over the link table's: its row
// format and columns come back (the kept copy is dropped) and show their titles.
void TFormBooks::restoreLinkColumns() {
    if (savedLinkView_) {
        state_.Views.LinkRowFormat = savedLinkRowFormat_;
        state_.Views.LinkColumns = savedLinkColumns_;
        savedLinkView_ = false;
    }
    if (!state_.Views.LinkColumns.empty())
        showLinkColumns();
}

// The further databases' panel, the table's mode and the header back to the
// link pane's brief list.
void TFormBooks::releaseProvisionView() {
    TLinkPaneState &link = state_.Link;
    HeaderKKO->setFixedHeight(0);
    HeaderKKO->show();
    ToolButtonFilial->hide();
    PanelForTotal->hide();
    PanelForTotalLeft->hide();
    link.BranchCode.clear();
    state_.Provision.BranchCode.clear();
    BranchDialog().SetItemIndex(0);
    link.ProvisionTable = false;
    state_.Views.LinkTableWorksheet = state_.Views.LinkTableSaved;
    restoreLinkColumns();
    LabelLinkTitDop->hide();
    LinkScrollBar->hide();
    BriefRecScrollBar->raise();
    BriefRecScrollBar->show();
    StrgLink->SetFixedRows(1);
    TMyAdvStringGrid *left = StrgTab->isVisible() ? StrgTab : StrG1;
    StrG1SelectCell(left, left->Col(), left->Row());
    ToolButtonBuf->hide();
    const QColor active = WindowsColor(state_.Settings.Int(Key("ColorActiv")), palette());
    provisionGridColour(StrgLink, active);
    provisionGridColour(StrgTabLink, active);
}

void TFormBooks::ToolButtonKumClick() {
    // While a request of another window runs the click has only toggled the
    // button: it goes back as it was.
    if (provisionRequestRunning()) {
        ToolButtonKum->setChecked(!ToolButtonKum->isChecked());
        return;
    }
    const TWorkstationSettings &s = state_.Settings;
    TLinkPaneState &link = state_.Link;
    TProvisionState &provision = state_.Provision;
    const bool accessDel = s.On(Key("AccessDel"));
    TStringList protocol;
    provision.StudentQueries.Clear();
    ToolButton693->setChecked(false);
    ToolButtonDelLink->setVisible(accessDel);
    LabelPanelForTotalDBN->clear();
    state_.ProvisionCounters[kProcessedRecords] = 0;
    PanelForTotalLeft->hide();

    if (ToolButtonKum->isChecked()) {
        ToolButtonDelLink->hide();
        StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectItems);
        auto stopAtDialog = [&] {
            ToolButtonKum->setChecked(false);
            ToolButton693->setChecked(false);
            ToolButtonDelLink->setVisible(accessDel);
        };
        TForm4 &literature = LiteratureDialog();
        if (literature.exec() != QDialog::Accepted) {
            stopAtDialog();
            return;
        }
        std::string type = state_.LiteratureType;
        if (!LiteratureTypeOfItem(literature.ItemIndex(), type)) {
            msgbox::warning(MessageTable().Message(140),
                            QStringLiteral("Неизвестный вид литературы"));
            stopAtDialog();
            return;
        }
        state_.LiteratureType = type;
        if (!AskKKOParameters(state_, subsystems_.KKOParameters)) {
            stopAtDialog();
            return;
        }
        ToolButtonSelLink->setEnabled(false);
        ToolButtonFilial->setVisible(!state_.Branches.IsEmpty());
        link.ProvisionTable = true;
        PanelLinkKey->hide();
        BitBtnNoSelLinkClick();
        {
            const TScopedWaitCursor wait;
            provision.Records.Clear();
            const int pane = state_.CurrentPane;
            state_.CurrentPane = kLinkPane;
            if (link.BriefComplete) {
                if (!link.DatabaseList.IsEmpty()) {
                    TGridAdapter brief(StrgLink);
                    FillLinkBriefAll(state_, brief, link.Query, link.KeyPrefix + link.BriefFormat,
                                     &link.DatabaseList);
                }
                CollectKKORecordsFromBriefList(state_);
            } else {
                CollectKKORecordsBySearch(state_, link.Query, kkoView_, kkoView_);
            }
            ProgressBar1->hide();
            PanelForTotal->hide();
            PanelForTotalLeft->hide();
            if (!s.Text(Key("AddDbnListName")).empty())
                LoopSBdbn->hide();
            const bool several = ChooseKKORunDatabases(state_);
            state_.CurrentPane = pane;
            if (!provision.Records.IsEmpty())
                computeProvisionTable(several, protocol);
        }
        provisionGridColour(StrgTabLink, kProvisionTableColour);
    } else {
        if (s.On(Key("AccessAddDbnList")))
            LoopSBdbn->show();
        link.BriefSorted = false;
        link.DatabaseList.Clear();
        provision.RunDatabases.Clear();
        ClearLinkMarks(state_.Marks[kLinkPane], state_.Link, nullptr, nullptr);
        link.BriefMarkedMfns.Clear();
        StrgTabLink->setSelectionBehavior(QAbstractItemView::SelectRows);
        ToolButtonSelLink->setEnabled(true);
        for (int r = 1; r < StrgTabLink->RowCount(); ++r)
            for (int c = 0; c < StrgTabLink->ColCount(); ++c) {
                StrgTabLink->SetCellText(c, r, {});
                StrgTabLink->SetObject(c, r, 0);
            }
        StrgTabLink->SetFixedRows(0);
        releaseProvisionView();
    }
    const QColor tableColour = StrgTabLink->palette().color(QPalette::Base);
    ActivatePaneColours(kLinkPane);
    if (ToolButtonKum->isChecked())
        provisionGridColour(StrgTabLink, tableColour);
}

void TFormBooks::computeProvisionTable(bool severalDatabases, TStringList &protocol) {
    const TWorkstationSettings &s = state_.Settings;
    TLinkPaneState &link = state_.Link;
    protocol.Clear();
    for (int r = 1; r < StrgTabLink->RowCount(); ++r)
        StrgTabLink->SetObject(7, r, 0);
    for (int r = 0; r < StrgTabLink->RowCount(); ++r)
        for (int c = 0; c < StrgTabLink->ColCount(); ++c)
            StrgTabLink->SetCellText(c, r, {});
    StrgTabLink->SetRowCount(2);

    TKKOEngine engine(state_, kkoView_);
    TKKOSelection &sel = engine.Selection;
    const int item = ComboBoxSchType1->currentIndex();
    sel.Database = state_.Pane(kLinkPane).DbName;
    sel.TableWorksheet = state_.Views.ProvisionWorksheet;
    // The students condition of an applied refinement ([Display] FiltrRdrInKO
    // decides whether the student counts apply it).
    sel.LinkFilter = state_.MarksArea.LinkFilterExpression;
    sel.LinkKey = link.KeyUtf8;
    sel.LeftDatabase = state_.Pane(kLeftPane).DbName;
    sel.LeftMfn = link.SelectedMfn;
    TMyAdvStringGrid *left = StrgTab->isVisible() ? StrgTab : StrG1;
    sel.LeftTerm = wideToUtf8(left->Cells(left == StrG1 ? 2 : 1, left->Row()));
    sel.LeftPrefix = state_.Views.LeftPrefix;
    sel.SchRdrFormat = s.Item(ItemKey("ItemSecSchRdr"), item);
    sel.SchVuzFormat = s.Item(ItemKey("ItemSecSchVuz"), item);
    sel.KeyFormatPrefix = link.KeyPrefix;
    sel.ExtraTerms = link.FilterTerms;
    sel.RowColours = link.DatabaseColours;
    std::string halfYear;
    engine.CalcKKO(link.SemesterValue, link.Query, severalDatabases, false, 692, 692, {}, false,
                   s.Text(Key("DefaultModeSpec")), s.Text(Key("VidInKKO")), s.Text(Key("FOInKKO")),
                   s.Text(Key("SemInKKO")), s.Text(Key("SpecInKKO")), s.Text(Key("NaprInKKO")),
                   s.Text(Key("FakInKKO")), s.Text(Key("GrInKKO")), state_.LiteratureType, "1",
                   nullptr, kkoView_, protocol, false, halfYear);
    state_.HalfYearCode = halfYear;
    link.SeparatorRow = state_.Provision.SeparatorRow;
    // The protocol goes to the tracing file, and to the personal debugging
    // file of its own, each by its own switch.
    if (!protocol.IsEmpty()) {
        if (KKOTracingOn(state_, false))
            WriteKKOTrace("Form693Test.txt", protocol);
        if (StrToIntOrZero(WorkstationIni().ReadString("PRIVATE", "DebugKKO", "0")) != 0)
            WriteKKOTrace("DebugKKO.txt", protocol);
    }

    StrgTabLink->SetCells(engine.Table.Cells);
    StrgLink->hide();
    StrgTabLink->show();
    StrgTabLink->setFocus();
    BriefRecScrollBar->hide();
    PanelLinkResize();
    showProvisionScrollBar();
    ToolButtonBuf->show();

    HeaderKKO->model()->setHeaderData(1, Qt::Horizontal,
                                      halfYear == "0"
                                          ? QStringLiteral("Осенний семестр")
                                          : QStringLiteral("Осенний семестр (из архива)"));
    HeaderKKO->setFixedHeight(20);
    HeaderKKO->show();
    layoutProvisionHeader();
}

void TFormBooks::showProvisionScrollBar() {
    TMyAdvStringGrid *table = StrgTabLink;
    BriefRecScrollBar->hide();
    LinkScrollBar->show();
    LinkScrollBar->raise();
    // The grid's own bar is off: this bar reaches every row, the first row
    // shown at the top.
    table->scrollToTop();
    const int last = table->RowCount() - 1;
    const bool allShown = last < 1 || table->rowViewportPosition(last) + table->rowHeight(last) <=
                                          table->viewport()->height();
    const QSignalBlocker quiet(LinkScrollBar);
    LinkScrollBar->setRange(0, std::max(0, table->RowCount() - 2));
    LinkScrollBar->setPageStep(std::max(1, table->RowCount() - 2));
    // The bar stands on the chosen row, which a refit of the table keeps.
    LinkScrollBar->setValue(std::max(0, table->Row() - 1));
    LinkScrollBar->setEnabled(!allShown);
    // A refit keeps the chosen row in view.
    if (table->Row() > 1)
        table->scrollTo(table->model()->index(table->Row(), std::max(0, table->Col())));
}

void TFormBooks::layoutProvisionHeader() {
    if (state_.Link.ProvisionTable) {
        std::vector<int> widths;
        for (int c = 0; c < StrgTabLink->ColCount(); ++c)
            widths.push_back(StrgTabLink->isColumnHidden(c) ? 0 : StrgTabLink->columnWidth(c));
        // What a caption needs: its text and the header's margins either side.
        const int margin =
            HeaderKKO->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, HeaderKKO);
        const auto caption = [this, margin](int section) {
            const QString text = HeaderKKO->model()->headerData(section, Qt::Horizontal).toString();
            return HeaderKKO->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
        };
        const TKKOHeaderWidths header = KKOHeaderWidths(
            widths, state_.HalfYearCode == "0", isBokoWorksheet(state_.Views.ProvisionWorksheet),
            {caption(1), caption(2)});
        int description = 0;
        for (int c = 0; c < 3 && c < static_cast<int>(widths.size()); ++c)
            description += widths[static_cast<std::size_t>(c)];
        HeaderKKO->resizeSection(0, description);
        HeaderKKO->resizeSection(1, header.Autumn);
        HeaderKKO->resizeSection(2, header.Spring);
    } else if (ToolButton693->isChecked()) {
        HeaderKKO->resizeSection(0, 0);
        HeaderKKO->resizeSection(1, 0);
        HeaderKKO->resizeSection(2, StrgTabLink->viewport()->width());
    }
    HeaderKKO->viewport()->update();
}

void TFormBooks::ToolButton693Click() {
    // While a request of another window runs the click has only toggled the
    // button: it goes back as it was.
    if (provisionRequestRunning()) {
        ToolButton693->setChecked(!ToolButton693->isChecked());
        return;
    }
    const TWorkstationSettings &s = state_.Settings;
    TLinkPaneState &link = state_.Link;
    state_.Provision.StudentQueries.Clear();
    ToolButtonKum->setChecked(false);
    LinkScrollBar->hide();
    link.ProvisionTable = false;
    if (!ToolButton693->isChecked()) {
        releaseProvisionView();
        ActivatePaneColours(kLinkPane);
        return;
    }
    const TScopedWaitCursor wait;
    state_.CurrentPane = kLinkPane;
    TEntryContext &pane = state_.Pane(kLinkPane);
    const std::string &name = s.Text(Key("Wss693"));
    TStringList worksheet;
    GetServerTextFile("10", pane.DbName, name, worksheet);
    if (worksheet.IsEmpty()) {
        LabelPanelForTotal->setText(QStringLiteral("Не найден ") + AnsiToWide(name));
        PanelForTotal->show();
        return;
    }
    TStringList answer;
    int total = 0;
    if (RequestSearch(pane.DbName, link.Query.UpperCased(), 0, 0, {}, answer) == 1 &&
        answer.Count() >= 2)
        total = StrToIntOrZero(answer[1]);

    // Column formats written "@name" are the format files' texts.
    for (int c = 1, count = StrToIntOrZero(worksheet[0]); c <= count; ++c) {
        const int line = (c - 1) * 10 + 10;
        if (line < worksheet.Count())
            worksheet.Put(line, FormatEntryText(worksheet[line], pane.DbName));
    }
    const TCurrentValuesLayout layout = CurrentValuesLayout(worksheet);
    if (!savedLinkView_) {
        savedLinkRowFormat_ = state_.Views.LinkRowFormat;
        savedLinkColumns_ = state_.Views.LinkColumns;
        savedLinkView_ = true;
    }
    state_.Views.LinkColumns.clear();
    for (const QString &title : layout.Titles)
        state_.Views.LinkColumns.push_back({WideToAnsi(title), {}, {}, {}});
    state_.Views.LinkRowFormat = layout.RowFormat;
    // The view is a paged table of the link query whatever table the item
    // shows: over a table built whole (or the similar documents) it pages and
    // sorts as an ordinary one. The release refills the link pane, which
    // marks the item's own table again.
    link.SpecialTable = false;
    link.SimilarRecords = false;
    showLinkColumns();

    StrgLink->hide();
    StrgTabLink->show();
    ToolButtonMaskLink->hide();
    ToolButtonFilial->hide();
    LinkTabPrevButton->setEnabled(true);
    LinkTabNextButton->setEnabled(true);
    LinkTabPrevButton->raise();
    LinkTabNextButton->raise();
    BriefRecScrollBar->hide();
    ToolButtonSelLink->setEnabled(true);
    ClearLinkMarks(state_.Marks[kLinkPane], state_.Link, nullptr, nullptr);
    link.BriefMarkedMfns.Clear();
    const int rowHeight = std::max(1, StrgTabLink->verticalHeader()->defaultSectionSize());
    const int fit = StrgTabLink->viewport()->height() / rowHeight;
    if (fit > 1)
        StrgTabLink->SetRowCount(fit);
    StrgTabLink->SetFixedRows(1);

    pane.QueryFlag = 1;
    pane.HitTotal = total;
    link.HitCount = total;
    pane.TableRows.Clear();
    pane.TablePosition = 0;
    link.TableEnd = false;
    link.KeyPrefix.clear();
    link.TableFilter.Clear();
    TGridAdapter grid(StrgTabLink);
    FillLinkTablePage(state_, grid, 0, link.Query, {}, layout.RowFormat);
    updateCurrentValuesPaging();

    PanelLinkResize();
    ToolButtonBuf->show();
    QAbstractItemModel *model = HeaderKKO->model();
    model->setHeaderData(2, Qt::Horizontal,
                         (state_.HalfYearCode == "0" ? QStringLiteral("Осенний семестр")
                                                     : QStringLiteral("Весенний семестр")) +
                             QStringLiteral(" - текущие значения"));
    HeaderKKO->setFixedHeight(20);
    HeaderKKO->show();
    layoutProvisionHeader();
    ActivatePaneColours(kLinkPane);
    provisionGridColour(StrgTabLink, kProvisionTableColour);
}

// The current values' first page: row 1 selected, the step buttons as the
// link table's keys and buttons judge them on their later pages.
void TFormBooks::updateCurrentValuesPaging() {
    StrgTabLink->FocusCell(1, 1);
    const TLinkTablePaging paging = LinkTablePaging(TGridAdapter(StrgTabLink));
    LinkTabNextButton->setEnabled(paging.Next);
    LinkTabPrevButton->setEnabled(paging.Previous);
}

void TFormBooks::ToolButtonFilialClick() {
    // The branch dialog holds the program while it is open.
    if (provisionRequestRunning())
        return;
    TFormFilial &dialog = BranchDialog();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int item = dialog.ItemIndex();
    std::string code = state_.Provision.BranchCode;
    if (!BranchCodeOfItem(state_.Branches, std::max(0, item), dialog.ItemObject(item), code)) {
        msgbox::warning(MessageTable().Message(140), QStringLiteral("Неизвестный филиал"));
        return;
    }
    state_.Provision.BranchCode = code;
    state_.Link.BranchCode = code;
    state_.Provision.StudentQueries.Clear();
    ToolButtonKum->setChecked(true);
    ToolButtonKumClick();
}

void TFormBooks::ToolButtonSetPriveClick() {
    // The settings window holds the program while it is open, and its
    // changes go to the server.
    if (provisionRequestRunning())
        return;
    TWorkstationSettings &s = state_.Settings;
    const bool accessBefore = s.On(Key("AccessRDR"));
    TSetPrivateForm &dialog = PrivateSettingsDialog();
    if (dialog.isVisible())
        dialog.raise();
    else
        dialog.exec();
    const TPrivateTakeOver taken = TakeOverPrivateSettings(state_, accessBefore);
    StatusBarLink->ShowDesignText(4, AnsiToWide(taken.DatabaseText));
    if (taken.AccessRdrChanged) {
        const bool on = s.On(Key("AccessRDR"));
        StatusBarLink->ShowDesignText(3, on ? QStringLiteral("с БД студентов")
                                            : QStringLiteral(" без БД студентов"));
        const QString readers = AnsiToWide(s.Text(Key("NameRdr")));
        const QString selected = ComboBoxDbName1->currentText();
        const QString selectedRight = ComboBoxDbName2->currentText();
        std::vector<QComboBox *> combos = {ComboBoxDbName2, ComboBoxLink, ComboBoxDbName1};
        // Without a readers database's name there is no item to add, and an
        // empty prefix would take every database out of the lists.
        if (readers.isEmpty())
            combos.clear();
        for (QComboBox *combo : combos) {
            if (on) {
                combo->addItem(readers + QStringLiteral(" - база данных студентов"));
                continue;
            }
            for (int i = combo->count() - 1; i >= 0; --i)
                if (combo->itemText(i).left(readers.size()).compare(readers, Qt::CaseInsensitive) ==
                    0)
                    combo->removeItem(i);
        }
        // Taking out the transfer pane's database makes the box select
        // another item without telling its handler; the pane opens that one,
        // so the transfer commands work in the database the box names. The
        // search pane's handler below sets the link box and pane again.
        if (ComboBoxDbName2->currentText() != selectedRight)
            ComboBoxDbName2Change();
        const int at = ComboBoxDbName1->findText(selected);
        ComboBoxDbName1->setCurrentIndex(std::max(0, at));
        ComboBoxDbName1Change();
    }
    TMyAdvStringGrid *left = StrG1->isVisible() ? StrG1 : StrgTab;
    StrG1SelectCell(left, left->Col(), left->Row());
}
