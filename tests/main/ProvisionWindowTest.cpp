// The provision commands of the link pane and the personal settings in the
// main window against the test server program: the tests' own faculty and
// textbooks (as the provision engine's tests write them) are added to the
// sample data, a discipline is selected, and the commands are pressed.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/Form4.h"
#include "controls/HintComboBox.h"
#include "controls/LoopSpeedButton.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/Startup.h"
#include "main/ui/MnuPrivateForm.h"
#include "main/ui/PaneGridDelegate.h"
#include "main/ui/SetPrivateForm.h"
#include "main/ui/WindowsColors.h"
#include "provision/ProvisionCommands.h"
#include "provision/ui/FormFilial.h"
#include "server/Commands.h"
#include "tests/main/Lines.h"
#include "tests/support/KeysToFocus.h"
#include "tests/support/ScrolledEditor.h"
#include "tests/support/TextFit.h"
#include "tests/support/TitleRowLook.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <set>

namespace {

const QString kDiscipline = QStringLiteral("Тестовая дисциплина");

// A discipline of the tests' faculty as field 691: form, semester, speciality.
std::string testDiscipline(const char *form, int semester, const char *speciality) {
    return std::string("^AТСТ^O") + form + "^VБ^C" + speciality + "^F" + std::to_string(semester) +
           "^DТестовая дисциплина^IТ01^Gосновная";
}

class ProvisionWindow : public MainWindowTest {
protected:
    void startWithTestFaculty() {
        data_.setIni("MAIN", "Scalable", "0");
        data_.setIni("MAIN", "AccessRDR", "0");
        data_.setIni("PRIVATE", "DatFinOs", "20991231"); // autumn
        start();
        form_->resize(1100, 700);
        addRecord("VUZ", {{920, "DISC"}, {3, "^0Т01^AТестовая дисциплина"}});
        // Contingents: form, semester, speciality, students.
        addRecord("VUZ", {{920, "VUZ"}, {68, "^AТСТ^OД/О^F1^C01.01^VБ^Z20"}});
        addRecord("VUZ", {{920, "VUZ"}, {68, "^AТСТ^OД/О^F2^C01.01^VБ^Z20"}});
        addRecord("VUZ", {{920, "VUZ"}, {68, "^AТСТ^OД/О^F1^C01.02^VБ^Z40"}});
    }
    // The discipline in the left term list, selected; waits for the refill.
    void selectDiscipline() {
        TMyAdvStringGrid *grid = form_->StrG1;
        showTerms({kDiscipline, QStringLiteral("Математический анализ")});
        grid->FocusCell(2, 2);
        grid->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
    }
    // Runs the steps on the personal settings window once it is shown; the
    // window closes afterwards even when a step failed.
    void onSettingsDialog(std::function<void(TSetPrivateForm *)> steps) {
        onNextDialog([steps](QWidget *dialog) {
            const auto closing = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    static_cast<QDialog *>(dialog)->reject();
            });
            auto *settings = qobject_cast<TSetPrivateForm *>(dialog);
            ASSERT_NE(settings, nullptr);
            steps(settings);
        });
    }
    // The literature dialog answered with its item.
    void answerLiterature(int item) {
        onNextDialog([item](QWidget *dialog) {
            auto *form4 = qobject_cast<TForm4 *>(dialog);
            ASSERT_NE(form4, nullptr);
            form4->SetItemIndex(item);
            form4->ButtonOK->click();
        });
    }
    void compute(int literatureItem = 0) {
        answerLiterature(literatureItem);
        form_->ToolButtonKum->click();
    }
    // A textbook of the catalogue and one of the electronic library for the
    // test discipline, computed over both databases; the two MFNs.
    std::pair<int, int> computeOverTwoDatabases() {
        startWithTestFaculty();
        const int book = addRecord("KVCAT", {{200, "^AУчебник каталога"},
                                             {691, testDiscipline("Д/О", 1, "01.01")},
                                             {910, "^AU^110"}});
        const int ebs = addRecord("EBS", {{200, "^AЭлектронный учебник"},
                                          {691, testDiscipline("Д/О", 1, "01.01")},
                                          {910, "^AU^15"}});
        selectDiscipline();
        form_->State().Link.DatabaseList = linesOf({"KVCAT", "EBS"});
        compute();
        return {book, ebs};
    }
    // Presses the current-values button over the selected discipline's 30
    // textbooks and pages the view on every road, back to its first page.
    void checkCurrentValuesPaging(TMyAdvStringGrid *grid);
    // The row of the link table whose column 0 object is the MFN.
    int rowOf(int mfn) const {
        for (int r = 1; r < form_->StrgTabLink->RowCount(); ++r)
            if (form_->StrgTabLink->Objects(0, r) == mfn)
                return r;
        return -1;
    }
    // The cells of a table row from column 2 on, joined by "|".
    QString cellsFrom2(int row) const {
        QStringList cells;
        for (int c = 2; c < form_->StrgTabLink->ColCount(); ++c)
            cells.append(form_->StrgTabLink->Cells(c, row));
        return cells.join(u'|');
    }
};

} // namespace

TEST_F(ProvisionWindow, ComputeShowsTheProvisionTableAndReleaseReturnsTheBriefList) {
    startWithTestFaculty();
    const int b1 = addRecord(
        "KVCAT",
        {{200, "^AПервый учебник"}, {691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    const int b2 = addRecord(
        "KVCAT",
        {{200, "^AВторой учебник"}, {691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^140"}});
    const int b4 = addRecord("KVCAT", {{200, "^AТретий учебник"},
                                       {691, testDiscipline("Д/О", 1, "01.01")},
                                       {691, testDiscipline("Д/О", 1, "01.02")},
                                       {910, "^AU^112"}});
    selectDiscipline();
    ASSERT_TRUE(form_->StrgLink->isVisible());
    const int searchesBefore = loggedRequests("K").size();

    compute();
    TBooksState &state = form_->State();
    ASSERT_TRUE(form_->ToolButtonKum->isChecked());
    EXPECT_TRUE(state.Link.ProvisionTable);
    EXPECT_TRUE(form_->StrgTabLink->isVisible());
    EXPECT_FALSE(form_->StrgLink->isVisible());
    EXPECT_EQ(state.HalfYearCode, "0");
    EXPECT_EQ(state.Provision.Records.Count(), 3);
    EXPECT_GT(loggedRequests("K").size(), searchesBefore);
    // The rows the engine's own tests expect of these textbooks.
    struct Row {
        int mfn;
        const char *cells;
    };
    const Row rows[] = {{b1, " - |10|20|0.50|20|0.50||0.50||-"},
                        {b2, " - |40|20|2|20|2||1||-"},
                        {b4, " - |12|60|0.20|60|0.20||0.20||-"}};
    for (const Row &r : rows) {
        const int at = rowOf(r.mfn);
        ASSERT_GT(at, 0) << r.mfn;
        EXPECT_EQ(cellsFrom2(at), QString::fromUtf8(r.cells));
        EXPECT_FALSE(form_->StrgTabLink->Cells(1, at).isEmpty());
    }
    EXPECT_EQ(form_->LabelLinkTitDop->text(), QStringLiteral(" - Данные для осеннего семестра"));
    EXPECT_EQ(form_->HeaderKKO->height(), 20);
    EXPECT_EQ(form_->HeaderKKO->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Осенний семестр"));
    EXPECT_EQ(form_->HeaderKKO->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Весенний семестр"));
    EXPECT_TRUE(form_->ToolButtonFilial->isVisibleTo(form_.get())); // the sample has a branch
    // The separator row above the total rows is a thin line.
    ASSERT_GT(state.Link.SeparatorRow, 0);
    EXPECT_LE(form_->StrgTabLink->rowHeight(state.Link.SeparatorRow), 2);
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("provision-table.png"))));
    // The header stands over the columns it names, also after the window grows.
    TMyAdvStringGrid *table = form_->StrgTabLink;
    const auto headerFits = [this, table] {
        std::vector<int> widths;
        for (int c = 0; c < table->ColCount(); ++c)
            widths.push_back(table->isColumnHidden(c) ? 0 : table->columnWidth(c));
        const TKKOHeaderWidths halves = KKOHeaderWidths(widths, true, false);
        const QHeaderView *header = form_->HeaderKKO;
        // The last section may reach beyond its column for its caption.
        return header->sectionSize(0) == widths[0] + widths[1] + widths[2] &&
               header->sectionSize(1) == halves.Autumn && header->sectionSize(2) >= halves.Spring;
    };
    EXPECT_TRUE(headerFits());
    const int firstColumn = table->columnWidth(1);
    form_->resize(form_->width() + 400, form_->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->columnWidth(1) != firstColumn; }, 2000));
    EXPECT_TRUE(headerFits());
    // A click in another pane leaves the computed table its colour.
    const QColor computed = table->palette().color(QPalette::Base);
    form_->MarkGridMouseDown(form_->StrG1, false, 2, 1);
    EXPECT_EQ(form_->State().ActivePane, kLeftPane);
    EXPECT_EQ(table->palette().color(QPalette::Base), computed);
    // The titles and the total rows (rows without a record) show their whole texts.
    QList<int> fixedRows{0};
    for (int r = 1; r < form_->StrgTabLink->RowCount(); ++r)
        if (form_->StrgTabLink->Objects(0, r) == 0 && !form_->StrgTabLink->Cells(1, r).isEmpty())
            fixedRows.append(r);
    EXPECT_EQ(CutCells(form_->StrgTabLink, fixedRows).join(u'\n').toStdString(), "");

    // Released: the brief list of the discipline again.
    form_->ToolButtonKum->click();
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_FALSE(state.Link.ProvisionTable);
    EXPECT_TRUE(form_->StrgLink->isVisible());
    EXPECT_FALSE(form_->StrgTabLink->isVisible());
    EXPECT_FALSE(form_->ToolButtonFilial->isVisibleTo(form_.get()));
    EXPECT_EQ(form_->HeaderKKO->height(), 0);
}

TEST_F(ProvisionWindow, DialogsLeftWithoutOkComputeNothing) {
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    selectDiscipline();
    onNextDialog([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    form_->ToolButtonKum->click();
    EXPECT_FALSE(form_->ToolButtonKum->isChecked());
    EXPECT_FALSE(form_->State().Link.ProvisionTable);
    EXPECT_TRUE(form_->StrgLink->isVisible());
}

// A computation clears the link pane's marks, and its status bar says so.
TEST_F(ProvisionWindow, ComputeClearsTheLinkMarksAndTheirCount) {
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^120"}});
    selectDiscipline();
    ASSERT_TRUE(form_->StrgLink->isVisible());
    form_->MarkGridMouseDown(form_->StrgLink, true, 0, 1);
    ASSERT_EQ(form_->StatusBarLink->PanelText(2), QStringLiteral("  Отмечено: 1"));

    compute();
    ASSERT_TRUE(form_->State().Link.ProvisionTable);
    EXPECT_EQ(form_->State().Link.BriefMarkedMfns.Count(), 0);
    EXPECT_EQ(form_->StrgLink->Cells(0, 1), QString());
    EXPECT_EQ(form_->StatusBarLink->PanelText(2), QStringLiteral("  Отмечено: "));
}

// Select all over a computed table (the button is disabled there, the
// commands that mark all first still call it) marks no row and counts the
// table's records, whatever the link pane's record list held before.
TEST_F(ProvisionWindow, SelectAllOverAComputedTableCountsItsRecords) {
    startWithTestFaculty();
    for (const char *copies : {"^AU^110", "^AU^140", "^AU^112"})
        addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, copies}});
    selectDiscipline();
    compute();
    ASSERT_TRUE(form_->State().Link.ProvisionTable);

    form_->BitBtnSelLinkClick();
    EXPECT_EQ(form_->StatusBarLink->PanelText(2), QStringLiteral("  Отмечено: 3"));
    const TPaneMarks &marks = form_->State().Marks[kLinkPane];
    EXPECT_EQ(marks.AllMarked, 1);
    EXPECT_EQ(marks.MarkedMfns.Count(), 0);
    for (int r = 1; r < form_->StrgTabLink->RowCount(); ++r)
        EXPECT_NE(form_->StrgTabLink->Cells(0, r), QStringLiteral("1")) << "row " << r;
}

TEST_F(ProvisionWindow, TheStudentCountsCarryTheRefinementsCondition) {
    data_.setIni("DISPLAY", "FiltrRdrInKO", "1");
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    selectDiscipline();
    // What an applied refinement by speciality leaves (without readers access).
    form_->State().MarksArea.LinkFilterExpression = TSequentialCondition("v68^C: '01.02'");
    compute();
    const QStringList searches = loggedRequests("K");
    EXPECT_TRUE(std::any_of(searches.begin(), searches.end(), [](const QString &line) {
        return line.contains(QStringLiteral("IF v68^C: '01.02' then '1' FI"));
    })) << searches.join(u'\n').toStdString();
}

TEST_F(ProvisionWindow, BranchDialogRecomputesForTheChosenBranch) {
    startWithTestFaculty();
    addRecord("VUZ", {{920, "VUZ"}, {68, "^LКФ^AТСТ^OД/О^F1^C01.03^VБ^Z8"}});
    const int book =
        addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    const int branchBook = addRecord(
        "KVCAT", {{691, testDiscipline("Д/О", 1, "01.03") + "^LКФ"}, {910, "^AC^DКФ^14"}});
    selectDiscipline();
    compute();
    ASSERT_GT(rowOf(book), 0);
    const int searches = loggedRequests("K").size();

    onNextDialog([this](QWidget *dialog) {
        auto *branches = qobject_cast<TFormFilial *>(dialog);
        ASSERT_NE(branches, nullptr);
        ASSERT_EQ(branches->ItemCount(), 2);
        EXPECT_TRUE(branches->grab().save(ScreenshotPath(QStringLiteral("form-filial.png"))));
        branches->SetItemIndex(1);
        answerLiterature(0); // the computation asks for the literature again
        branches->BitBtnDo->click();
    });
    form_->ToolButtonFilial->click();
    TBooksState &state = form_->State();
    EXPECT_EQ(AnsiToUtf8Text(state.Provision.BranchCode), "КФ");
    EXPECT_TRUE(form_->ToolButtonKum->isChecked());
    EXPECT_GT(loggedRequests("K").size(), searches);
    // Only the branch's discipline and copies count.
    EXPECT_EQ(rowOf(book), -1);
    ASSERT_GT(rowOf(branchBook), 0);
    EXPECT_EQ(form_->StrgTabLink->Cells(3, rowOf(branchBook)), QStringLiteral("4"));

    // Another selection starts over with the main fund.
    form_->StrG1->FocusCell(2, 2);
    form_->StrG1->FocusCell(2, 1);
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_EQ(state.Provision.BranchCode, "");
    EXPECT_EQ(form_->BranchDialog().ItemIndex(), 0);
    compute();
    EXPECT_GT(rowOf(book), 0);

    // Back to the main fund; released, the branch is forgotten.
    onNextDialog([this](QWidget *dialog) {
        auto *branches = qobject_cast<TFormFilial *>(dialog);
        branches->SetItemIndex(0);
        answerLiterature(0);
        branches->BitBtnDo->click();
    });
    form_->ToolButtonFilial->click();
    EXPECT_EQ(state.Provision.BranchCode, "");
    EXPECT_GT(rowOf(book), 0);
    state.Provision.BranchCode = "X";
    form_->ToolButtonKum->click();
    EXPECT_EQ(state.Provision.BranchCode, "");
}

TEST_F(ProvisionWindow, TheTwoCheckButtonsExcludeEachOther) {
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    selectDiscipline();
    compute();
    ASSERT_TRUE(form_->ToolButtonKum->isChecked());
    form_->ToolButton693->click();
    EXPECT_TRUE(form_->ToolButton693->isChecked());
    EXPECT_FALSE(form_->ToolButtonKum->isChecked());
    EXPECT_FALSE(form_->State().Link.ProvisionTable);
    compute();
    EXPECT_TRUE(form_->ToolButtonKum->isChecked());
    EXPECT_FALSE(form_->ToolButton693->isChecked());
}

// The current values page as the link table does: a step button moves one
// row, Down or Page Down on the last row read on, Up or Page Up on row 1 read
// back; every page shows the stored values by the view's worksheet. So they
// do over an item whose link table is built whole, and released they give
// that whole table back.
TEST_F(ProvisionWindow, CurrentValuesArePagedByTheirWorksheet) {
    data_.writeFile("databases/KVCAT/Books.wss", "1\nA\nЗаглавие\n0\n\n0\n\n\n\n\nv200^A\n");
    data_.setIni("SearchKO", "ItemSecTabCat0", "Books");
    startWithTestFaculty();
    for (int i = 1; i <= 30; ++i)
        addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(i)},
                            {691, testDiscipline("Д/О", 1, "01.01")},
                            {693, "^D" + std::to_string(i) + "^E20^F0.25^CO^B2025"}});
    selectDiscipline();
    TMyAdvStringGrid *grid = form_->StrgTabLink;
    const QStringList own{QStringLiteral("Заглавие")};
    const struct {
        const char *item;
        const char *wholeBuiltWorksheets;
    } items[] = {{"ordinary item", ""}, {"whole-built item", "BOOKS.WSS"}};
    for (const auto &item : items) {
        SCOPED_TRACE(item.item);
        const bool wholeBuilt = *item.wholeBuiltWorksheets != '\0';
        form_->State().Settings.SetText(Key("WssDisplayPFT"), item.wholeBuiltWorksheets);
        // Another term of the search pane and back: the link table refilled.
        form_->StrG1->FocusCell(2, 2);
        ASSERT_TRUE(linkRefillEnded());
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_EQ(form_->State().Link.SpecialTable, wholeBuilt);
        checkCurrentValuesPaging(grid);
        if (HasFatalFailure())
            return;

        // Released: the link table's own columns and rows come back; a table
        // built whole holds every hit again.
        form_->ToolButton693->click();
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_TRUE(grid->isVisible());
        EXPECT_EQ(TitleRow(grid, 1), own);
        EXPECT_EQ(form_->HeaderKKO->height(), 0);
        EXPECT_EQ(form_->State().Link.SpecialTable, wholeBuilt);
        if (wholeBuilt)
            EXPECT_EQ(grid->Objects(1, grid->RowCount() - 1), 29);
    }
}

// Over an item without a table worksheet the released view gives the brief
// list back.
TEST_F(ProvisionWindow, CurrentValuesReleasedGiveTheBriefListBack) {
    startWithTestFaculty();
    for (int i = 1; i <= 3; ++i)
        addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(i)},
                            {691, testDiscipline("Д/О", 1, "01.01")},
                            {693, "^D" + std::to_string(i) + "^E20^F0.25^CO^B2025"}});
    selectDiscipline();
    ASSERT_TRUE(form_->StrgLink->isVisible());
    form_->ToolButton693->click();
    ASSERT_TRUE(form_->StrgTabLink->isVisible());
    EXPECT_EQ(form_->StrgTabLink->Cells(2, 0), QStringLiteral("Экземпляры"));
    form_->ToolButton693->click();
    ASSERT_TRUE(linkRefillEnded());
    EXPECT_TRUE(form_->StrgLink->isVisible());
    EXPECT_EQ(form_->HeaderKKO->height(), 0);
}

void ProvisionWindow::checkCurrentValuesPaging(TMyAdvStringGrid *grid) {
    form_->ToolButton693->click();
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->ColCount(), 6);
    EXPECT_EQ(grid->Cells(1, 0), QStringLiteral("Описание"));
    EXPECT_EQ(grid->Cells(2, 0), QStringLiteral("Экземпляры"));
    EXPECT_EQ(grid->Cells(3, 0), QStringLiteral("Студенты"));
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("1"));
    EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("20"));
    EXPECT_EQ(form_->HeaderKKO->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Осенний семестр - текущие значения"));
    const int page = grid->RowCount() - 1;
    // The pages the roads below reach lie within the 30 records.
    ASSERT_GT(page, 2);
    ASSERT_LE(3 * page, 30);
    EXPECT_FALSE(form_->LinkScrollBar->isVisible());
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("provision-693.png"))));
    ASSERT_TRUE(form_->LinkTabNextButton->isEnabled());
    EXPECT_FALSE(form_->LinkTabPrevButton->isEnabled());

    const auto click = [this](QAbstractButton *button) {
        button->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !IsRequestInProgressMy() && !form_->NextButtonTimer->isActive(); },
            5000));
    };
    const auto key = [grid](Qt::Key code, bool lastRow) {
        grid->setFocus();
        grid->FocusCell(1, lastRow ? grid->RowCount() - 1 : 1);
        QTest::keyClick(grid, code);
    };
    // The roads in turn, each from where the one before left the table: the
    // hit index of row 1 each one reaches.
    const struct {
        const char *road;
        std::function<void()> press;
        int first;
    } roads[] = {
        {"Next", [&] { click(form_->LinkTabNextButton); }, 1},
        {"Down on the last row", [&] { key(Qt::Key_Down, true); }, 2},
        {"Page Down on the last row", [&] { key(Qt::Key_PageDown, true); }, page + 1},
        {"Page Down again", [&] { key(Qt::Key_PageDown, true); }, 2 * page},
        {"Previous", [&] { click(form_->LinkTabPrevButton); }, 2 * page - 1},
        {"Up on row 1", [&] { key(Qt::Key_Up, false); }, 2 * page - 2},
        {"Page Up on row 1", [&] { key(Qt::Key_PageUp, false); }, page - 2},
        {"Up on a row below row 1", [&] {
             grid->setFocus();
             grid->FocusCell(1, 3);
             QTest::keyClick(grid, Qt::Key_Up);
         }, page - 2},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        r.press();
        EXPECT_EQ(grid->Objects(1, 1), r.first);
        EXPECT_EQ(grid->Cells(2, 1), QString::number(r.first + 1));
        EXPECT_TRUE(form_->LinkTabPrevButton->isEnabled());
        EXPECT_TRUE(form_->LinkTabNextButton->isEnabled());
    }
    while (form_->LinkTabPrevButton->isEnabled())
        click(form_->LinkTabPrevButton);
    EXPECT_EQ(grid->Objects(1, 1), 0);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("1"));
}

// A provision table lays its own columns over the link table; released by
// its button or by a new selection in the search pane, the link table shows
// its own columns, titles and rows again.
TEST_F(ProvisionWindow, ReleasedProvisionViewsGiveTheLinkTableItsColumnsBack) {
    data_.writeFile("databases/KVCAT/Books.wss", "2\nA\nЗаглавие\n0\n\n0\n\n\n\n\nv200^A\n"
                                                 "B\nВид\n0\n\n0\n\n\n\n\nv900\n");
    data_.setIni("SearchKO", "ItemSecTabCat0", "Books");
    startWithTestFaculty();
    addRecord("KVCAT", {{200, "^AУчебник таблицы"},
                        {691, testDiscipline("Д/О", 1, "01.01")},
                        {693, "^D1^E20^F0.25^CO^B2025"},
                        {910, "^AU^110"}});
    selectDiscipline();
    TMyAdvStringGrid *grid = form_->StrgTabLink;
    ASSERT_TRUE(grid->isVisible());
    const QStringList own{QStringLiteral("Заглавие"), QStringLiteral("Вид")};
    ASSERT_EQ(TitleRow(grid, 1), own);
    const struct {
        const char *view;
        std::function<void()> press, release;
    } views[] = {
        {"current values", [this] { form_->ToolButton693->click(); },
         [this] { form_->ToolButton693->click(); }},
        {"computed table", [this] { compute(); }, [this] { form_->ToolButtonKum->click(); }},
    };
    // Another term of the search pane and back, each refill waited for.
    const auto selectAgain = [this] {
        form_->StrG1->FocusCell(2, 2);
        ASSERT_TRUE(linkRefillEnded());
        form_->StrG1->FocusCell(2, 1);
    };
    for (const auto &v : views)
        for (const bool bySelection : {false, true}) {
            SCOPED_TRACE(std::string(v.view) + (bySelection ? ", new selection" : ", button"));
            v.press();
            ASSERT_NE(TitleRow(grid, 1), own);
            if (bySelection)
                selectAgain();
            else
                v.release();
            ASSERT_TRUE(linkRefillEnded());
            EXPECT_FALSE(form_->ToolButtonKum->isChecked());
            EXPECT_FALSE(form_->ToolButton693->isChecked());
            ASSERT_TRUE(grid->isVisible());
            EXPECT_EQ(TitleRow(grid, 1), own);
            // The item's own row format: the title and an empty kind.
            EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("Учебник таблицы"));
            EXPECT_EQ(grid->Cells(2, 1), QString());
        }
}

// A title click sorts the current values, all their rows and not the page
// shown, as it sorts any link table: over an item whose link table is built
// whole too (whose own title click shows that table as text).
TEST_F(ProvisionWindow, CurrentValuesSortByATitleClick) {
    data_.writeFile("databases/KVCAT/Books.wss", "1\nA\nЗаглавие\n0\n\n0\n\n\n\n\nv200^A\n");
    data_.setIni("SearchKO", "ItemSecTabCat0", "Books");
    startWithTestFaculty();
    // More textbooks than a page holds, the copies falling (two digits each,
    // so that text and number order agree).
    for (int copies = 40; copies > 10; --copies)
        addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(copies)},
                            {691, testDiscipline("Д/О", 1, "01.01")},
                            {693, "^D" + std::to_string(copies) + "^E20^F0.25^CO^B2025"}});
    selectDiscipline();
    TMyAdvStringGrid *grid = form_->StrgTabLink;
    const auto copies = [grid] {
        QStringList texts;
        for (int r = 1; r <= 3; ++r)
            texts << grid->Cells(2, r);
        return texts;
    };
    const struct {
        const char *item;
        const char *wholeBuiltWorksheets;
    } items[] = {{"ordinary item", ""}, {"whole-built item", "BOOKS.WSS"}};
    for (const auto &item : items) {
        SCOPED_TRACE(item.item);
        form_->State().Settings.SetText(Key("WssDisplayPFT"), item.wholeBuiltWorksheets);
        form_->StrG1->FocusCell(2, 2);
        ASSERT_TRUE(linkRefillEnded());
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        ASSERT_EQ(form_->State().Link.SpecialTable, *item.wholeBuiltWorksheets != '\0');
        form_->ToolButton693->click();
        ASSERT_EQ(grid->Cells(2, 0), QStringLiteral("Экземпляры"));
        ASSERT_LT(grid->RowCount(), 30);
        ASSERT_EQ(copies(), (QStringList{"40", "39", "38"}));
        // Else the click would open the modal text view of a table built whole.
        ASSERT_FALSE(form_->State().Link.SpecialTable);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 0).center());
        EXPECT_EQ(copies(), (QStringList{"11", "12", "13"}));
        form_->ToolButton693->click();
        ASSERT_TRUE(linkRefillEnded());
    }
}

TEST_F(ProvisionWindow, MissingCurrentValuesWorksheetIsNamed) {
    data_.setIni("MAIN", "Wss693", "absent.wss");
    startWithTestFaculty();
    selectDiscipline();
    form_->ToolButton693->click();
    EXPECT_TRUE(form_->ToolButton693->isChecked());
    EXPECT_EQ(form_->LabelPanelForTotal->text(), QStringLiteral("Не найден absent.wss"));
}

TEST_F(ProvisionWindow, PersonalSettingsApplySendsTheLinesAtOnce) {
    data_.setIni("PRIVATE", "PRPARNAME1", "Шифр");
    data_.setIni("PRIVATE", "PRPARVALUE1", "Т01");
    start();
    // The start-up's link refill has run; its requests do not meet the apply's.
    ASSERT_TRUE(linkRefillEnded(10000));
    const int sent = loggedRequests("8").size();
    onNextDialog([](QWidget *dialog) {
        auto *settings = qobject_cast<TSetPrivateForm *>(dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->WSSStringGrid->RowCount(), 8);
        EXPECT_TRUE(settings->grab().save(ScreenshotPath(QStringLiteral("set-private.png"))));
        settings->PageControl1->setCurrentIndex(1);
        EXPECT_EQ(settings->SetUnnamedStringGrid->Cells(2, 1), QStringLiteral("Т01"));
        EXPECT_TRUE(
            settings->grab().save(ScreenshotPath(QStringLiteral("set-private-values.png"))));
        settings->ApplyBitBtn->click();
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(loggedRequests("8").size(), sent + 1);

    const TStringList &lines = form_->State().ChangedSettings;
    std::vector<std::string> expected{"[PRIVATE]", "[PRIVATE]"};
    for (int n = 1; n <= 9; ++n) {
        expected.push_back("PRPARNAME" + std::to_string(n) + "=" + (n == 1 ? "Шифр" : ""));
        expected.push_back("PRPARVALUE" + std::to_string(n) + "=" + (n == 1 ? "Т01" : ""));
    }
    // The sample's rows: full name, default catalogue and students by semesters
    // are sent as they are; the special rows after the loop.
    for (const char *line :
         {"FIO=LIBRARIAN", "DBN=KVCAT", "SemInKKO=1", "AnalogElRes=1",
          "AddDbnListName=", "ShowAnalog=", "ShowElectro=", "DBNLike=KVCAT", "LinkFull="})
        expected.push_back(line);
    std::vector<std::string> got;
    for (const auto &line : lines)
        got.push_back(AnsiToUtf8Text(line.text));
    EXPECT_EQ(got, expected);
}

// A private value holding a line break would write a section and a key of its
// own into the settings sent and the ini: Apply names it and keeps the window.
TEST_F(ProvisionWindow, PersonalSettingsApplyRefusesAValueThatWouldAddLines) {
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    const int sent = loggedRequests("8").size();
    const std::string accessBefore = WorkstationIni().ReadString("MAIN", "AccessRdr", "(none)");
    const QString forged = QStringLiteral("Т01\n[MAIN]\nAccessRdr=0");
    msgbox::resetForTest();
    onSettingsDialog([&forged](TSetPrivateForm *settings) {
        settings->SetUnnamedStringGrid->SetCellText(2, 1, forged);
        settings->ApplyBitBtn->click();
        EXPECT_TRUE(settings->isVisible());
        ASSERT_EQ(msgbox::shown().size(), 1);
        EXPECT_TRUE(msgbox::shown()[0].text.contains(QStringLiteral("перевод строки")));
        // Mended, it goes.
        settings->SetUnnamedStringGrid->SetCellText(2, 1, QStringLiteral("Т01"));
        settings->ApplyBitBtn->click();
        EXPECT_FALSE(settings->isVisible());
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(loggedRequests("8").size(), sent + 1);
    // Ctrl+n in an editor stores its value at once: refused alike.
    StorePrivateValueOfSettings(form_->State(), 1, forged);
    EXPECT_EQ(msgbox::shown().size(), 2);
    msgbox::stopRecordingForTest();
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "PRPARVALUE1", ""),
              WideToAnsi(QStringLiteral("Т01")));
    EXPECT_EQ(WorkstationIni().ReadString("MAIN", "AccessRdr", "(none)"), accessBefore);
    for (const auto &line : form_->State().ChangedSettings)
        EXPECT_NE(line.text, "AccessRdr=0");
}

// Text as a user types it, one key at a time, to whatever has the focus (an
// editor the first key opened takes the rest); Cyrillic included.
static void typeKeys(const QString &text) {
    for (const QChar c : text) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The nine private values are named and given on the second page by the
// keyboard and the mouse: typing, F2 and a double-click open a cell; the
// numbers stay. Cancel sends nothing and keeps what was typed for the next
// showing; Apply sends it and keeps it in the ini.
// Readers access off at start, switched on in the personal settings: the
// readers database the combos then offer works as when it was on from the
// start (a selection in it schedules the link pane's refill); switched off
// again, it is gone from the combos and from the databases the panes know.
TEST_F(ProvisionWindow, ReadersSwitchedOnInThePersonalSettingsRefillTheLinkPane) {
    data_.setIni("MAIN", "Scalable", "0");
    data_.setIni("MAIN", "AccessRDR", "0");
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    TFormBooks &f = *form_;
    const auto switchReaders = [this](bool on) {
        onSettingsDialog(
            [this, on](TSetPrivateForm *) { form_->State().Settings.SetOn(Key("AccessRDR"), on); });
        form_->ToolButtonSetPrive->click();
        EXPECT_TRUE(linkRefillEnded());
    };
    const auto readersItem = [&f](QComboBox *combo) {
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(QStringLiteral("RDR ")))
                return i;
        return -1;
    };
    ASSERT_LT(f.State().DatabaseList.IndexOf("RDR"), 0);

    switchReaders(true);
    const int at = readersItem(f.ComboBoxDbName1);
    ASSERT_GE(at, 0);
    EXPECT_EQ(f.State().DatabaseList.IndexOf("RDR"), f.State().DatabaseList.Count() - 1);
    f.ComboBoxDbName1->setCurrentIndex(at);
    f.ComboBoxDbName1Change();
    ASSERT_TRUE(linkRefillEnded());
    f.TimerScroll->stop();
    TMyAdvStringGrid *grid = f.StrG1->isVisible() ? f.StrG1 : f.StrgTab;
    ASSERT_GT(grid->RowCount(), 1);
    f.StrG1SelectCell(grid, 2, 1);
    EXPECT_TRUE(f.TimerScroll->isActive()) << f.ComboBoxLink->currentText().toStdString();
    EXPECT_TRUE(linkRefillEnded());

    switchReaders(false);
    EXPECT_LT(f.State().DatabaseList.IndexOf("RDR"), 0);
    for (QComboBox *combo :
         {static_cast<QComboBox *>(f.ComboBoxDbName1), static_cast<QComboBox *>(f.ComboBoxLink),
          static_cast<QComboBox *>(f.ComboBoxDbName2)})
        EXPECT_LT(readersItem(combo), 0) << combo->objectName().toStdString();

    // Without a readers database's name the lists keep every database.
    f.State().Settings.SetText(Key("NameRdr"), "");
    const int count = f.ComboBoxDbName1->count();
    ASSERT_GT(count, 1);
    switchReaders(true);
    switchReaders(false);
    EXPECT_EQ(f.ComboBoxDbName1->count(), count);
}

TEST_F(ProvisionWindow, PrivateValuesAreTypedOnTheSecondPage) {
    data_.setIni("PRIVATE", "PRPARNAME1", "Шифр");
    data_.setIni("PRIVATE", "PRPARVALUE1", "Т01");
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    const int sent = loggedRequests("8").size();
    const QString quoted = QStringLiteral("О'Нил \"x\"");
    const auto cellCenter = [](TMyAdvStringGrid *grid, int column, int row) {
        return grid->visualRect(grid->model()->index(row, column)).center();
    };
    onSettingsDialog([&](TSetPrivateForm *settings) {
        settings->PageControl1->setCurrentIndex(1);
        TMyAdvStringGrid *grid = settings->SetUnnamedStringGrid;
        grid->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
        // Typing on the name of row 2 opens its editor with the first key.
        grid->FocusCell(1, 2);
        typeKeys(QStringLiteral("Автор"));
        EXPECT_NE(QApplication::focusWidget(), grid);
        keyToFocus(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([grid] { return grid->Cells(1, 2) == QStringLiteral("Автор"); },
                                    kActiveWaitMs));
        // Enter leaves the editor, not the window.
        EXPECT_TRUE(settings->isVisible());
        // F2 on the value of row 2; the text typed replaces the cell's.
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
        grid->FocusCell(2, 2);
        keyToFocus(Qt::Key_F2);
        typeKeys(quoted);
        keyToFocus(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->Cells(2, 2) == quoted; }, kActiveWaitMs));
        // A number is not a value: a double-click and a key leave it.
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 3));
        typeKeys(QStringLiteral("7"));
        EXPECT_EQ(grid->Cells(0, 3), QStringLiteral("3"));
        QTest::mouseClick(settings->CancelBitBtn, Qt::LeftButton);
        EXPECT_FALSE(settings->isVisible());
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(loggedRequests("8").size(), sent);
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "PRPARNAME2", "(none)"), "(none)");

    onSettingsDialog([&](TSetPrivateForm *settings) {
        TMyAdvStringGrid *grid = settings->SetUnnamedStringGrid;
        EXPECT_EQ(grid->Cells(1, 2), QStringLiteral("Автор"));
        EXPECT_EQ(grid->Cells(2, 2), quoted);
        EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("Т01"));
        settings->PageControl1->setCurrentIndex(1);
        grid->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }, kActiveWaitMs));
        // A double-click on the value of row 1, typed over, and Apply
        // pressed with the editor still open.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 1));
        typeKeys(QStringLiteral("Т02"));
        EXPECT_TRUE(settings->grab().save(ScreenshotPath(QStringLiteral("set-private-typed.png"))));
        QTest::mouseClick(settings->ApplyBitBtn, Qt::LeftButton);
        EXPECT_FALSE(settings->isVisible());
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(loggedRequests("8").size(), sent + 1);
    std::vector<std::string> got;
    for (const auto &line : form_->State().ChangedSettings) {
        const std::string text = AnsiToUtf8Text(line.text);
        for (const char *key : {"PRPARNAME1=", "PRPARVALUE1=", "PRPARNAME2=", "PRPARVALUE2="})
            if (text.rfind(key, 0) == 0)
                got.push_back(text);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"PRPARNAME1=Шифр", "PRPARVALUE1=Т02",
                                             "PRPARNAME2=Автор", "PRPARVALUE2=О'Нил \"x\""}));
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "PRPARNAME2", ""),
              WideToAnsi(QStringLiteral("Автор")));
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "PRPARVALUE1", ""),
              WideToAnsi(QStringLiteral("Т02")));
    // The editors' private value 1 is the one applied.
    EXPECT_EQ(PrivateValueOfSettings(1), QStringLiteral("Т02"));
}

TEST_F(ProvisionWindow, EscInAPersonalSettingsRowPutsBackTheValueShown) {
    data_.writeFile("databases/VUZ/yesno.mnu", "1\nДа\n0\nНет\n*****\n");
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    onSettingsDialog([](TSetPrivateForm *settings) {
        // Students by semesters: shown "1", its default, which the ini lacks.
        settings->WSSStringGrid->FocusCell(1, 3);
        EXPECT_EQ(settings->WSSStringGrid->Cells(1, 3), QStringLiteral("1"));
        QRadioButton *no = nullptr;
        for (QRadioButton *b : settings->WSSVarPanel->findChildren<QRadioButton *>())
            if (b->property("code").toString() == QStringLiteral("0"))
                no = b;
        ASSERT_NE(no, nullptr);
        no->click();
        EXPECT_EQ(settings->WSSStringGrid->Cells(1, 3), QStringLiteral("0"));
        QTest::keyClick(settings->WSSVarEdit, Qt::Key_Escape);
        EXPECT_EQ(settings->WSSStringGrid->Cells(1, 3), QStringLiteral("1"));
        // A typed row likewise.
        settings->WSSStringGrid->FocusCell(1, 1);
        const QString name = settings->WSSStringGrid->Cells(1, 1);
        settings->WSSVarEdit->setText(QStringLiteral("Другое имя"));
        QTest::keyClick(settings->WSSVarEdit, Qt::Key_Escape);
        EXPECT_EQ(settings->WSSVarEdit->text(), name);
        EXPECT_EQ(settings->WSSStringGrid->Cells(1, 1), name);
        settings->ApplyBitBtn->click();
    });
    form_->ToolButtonSetPrive->click();
    bool sent = false;
    for (const auto &line : form_->State().ChangedSettings)
        sent |= line.text == "SemInKKO=1";
    EXPECT_TRUE(sent);
}

// Alt+L types today's date into the value under either layout: the Russian
// one reports the L key with Alt as "Д", which must not reach the value.
TEST_F(ProvisionWindow, AltLTypesTodaysDateInAPersonalSettingUnderEitherLayout) {
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    std::vector<QString> typed;
    QString today;
    onSettingsDialog([&](TSetPrivateForm *settings) {
        settings->WSSStringGrid->FocusCell(1, 1);
        const std::pair<int, QString> keys[] = {{Qt::Key_L, QStringLiteral("l")},
                                                {0x0414, QStringLiteral("д")}};
        for (const auto &[key, text] : keys) {
            settings->WSSVarEdit->clear();
            QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, text);
            QApplication::sendEvent(settings->WSSVarEdit, &press);
            typed.push_back(settings->WSSVarEdit->text());
        }
        today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(typed, (std::vector<QString>{today, today}));
}

// On the sample data: Down and Enter go one row at a time through every
// setting, Up back, and each yes/no row offers its two answers. The titles
// are white bold on grey, the current row's name bold.
TEST_F(ProvisionWindow, TheKeysGoThroughEveryPersonalSettingOneRowAtATime) {
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    bool ran = false;
    onSettingsDialog([&ran](TSetPrivateForm *settings) {
        TMyAdvStringGrid *grid = settings->WSSStringGrid;
        const int last = grid->RowCount() - 1;
        ASSERT_EQ(last, 7);
        ASSERT_TRUE(QTest::qWaitFor([settings] { return settings->WSSVarEdit->hasFocus(); },
                                    kActiveWaitMs));
        ExpectWhiteOnTitleGrey(grid->viewport()->grab().toImage(), grid->CellRect(1, 0));
        const int firstCurrent = NameCellInk(grid, 0, 1), secondLeft = NameCellInk(grid, 0, 2);
        std::vector<int> rows{grid->Row()};
        std::vector<int> choices;
        for (int step = 1; step < last; ++step) {
            keyToFocus(step % 2 ? Qt::Key_Down : Qt::Key_Return);
            if (step == 1) {
                EXPECT_GT(firstCurrent, NameCellInk(grid, 0, 1)) << "the current name is bold";
                EXPECT_GT(NameCellInk(grid, 0, 2), secondLeft) << "the current name is bold";
            }
            rows.push_back(grid->Row());
            if (settings->WSSVarPanel->isVisible())
                choices.push_back(
                    static_cast<int>(settings->WSSVarPanel->findChildren<QRadioButton *>().size()));
        }
        EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        // SemInKKO, ShowAnalog, ShowElectro, RecUpdifBatch and DebugKKO.
        EXPECT_EQ(choices, (std::vector<int>{2, 2, 2, 2, 2}));
        EXPECT_TRUE(
            settings->grab().save(ScreenshotPath(QStringLiteral("set-private-yes-no.png"))));
        rows.clear();
        for (int step = 1; step < last; ++step) {
            keyToFocus(Qt::Key_Up);
            rows.push_back(grid->Row());
        }
        EXPECT_EQ(rows, (std::vector<int>{6, 5, 4, 3, 2, 1}));
        ran = true;
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_TRUE(ran);
}

// More settings than the window shows: scrolled so that the current row goes
// under the titles, its editor hides and what is typed reaches no setting;
// scrolled back, the editor is over it with the focus. Scrolled until the
// current cell is cut off at the bottom, the row above becomes current.
TEST_F(ProvisionWindow, ScrollingThePersonalSettingsKeepsTheEditorOverAShownCell) {
    QString worksheet = QStringLiteral("6\n");
    for (int n = 1; n <= 6; ++n) {
        worksheet += QStringLiteral("Row%1\nНастройка %1\n0\n\n0\n\n\n\n\n\n").arg(n);
        data_.setIni("PRIVATE", QStringLiteral("Row%1").arg(n), QStringLiteral("v%1").arg(n));
    }
    data_.writeFile("system/SetPriv.WSS", worksheet);
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    bool ran = false;
    onSettingsDialog([&ran](TSetPrivateForm *settings) {
        TMyAdvStringGrid *grid = settings->WSSStringGrid;
        ASSERT_EQ(grid->RowCount(), 7);
        ASSERT_TRUE(QTest::qWaitFor([settings] { return settings->WSSVarEdit->hasFocus(); },
                                    kActiveWaitMs));
        const int rowHeight = grid->rowHeight(1);
        // The titles, three rows and half of a fourth.
        ASSERT_TRUE(SizeGridViewport(settings, grid, Qt::Vertical,
                                     grid->rowHeight(0) + 3 * rowHeight + rowHeight / 2));
        QScrollBar *bar = grid->verticalScrollBar();
        WheelSteps(grid->viewport(), Qt::Vertical);
        ASSERT_GT(bar->value(), 0);
        ASSERT_EQ(grid->Row(), 1);
        ExpectEditorOverShownCell(grid, "scrolled down");
        typeKeys(QStringLiteral("Z"));
        EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("v1"));
        WheelSteps(grid->viewport(), Qt::Vertical, -1);
        ASSERT_EQ(bar->value(), 0);
        ExpectEditorShownAndFocused(grid, "scrolled back");

        for (int i = 0; i < 5; ++i)
            keyToFocus(Qt::Key_Down);
        ASSERT_EQ(grid->Row(), 6);
        for (int value = bar->value() - 1; value >= 0 && grid->Row() == 6; --value)
            bar->setValue(value);
        EXPECT_EQ(grid->Row(), 5);
        EXPECT_TRUE(grid->ScrolledArea().contains(grid->CellRect(1, 5)));
        ExpectEditorShownAndFocused(grid, "scrolled up");
        EXPECT_TRUE(
            settings->grab().save(ScreenshotPath(QStringLiteral("set-private-scrolled.png"))));
        ran = true;
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_TRUE(ran);
}

TEST_F(ProvisionWindow, PersonalSettingsRadioRowsTakeTheirMenusWhenTheWorksheetIsRead) {
    // A menu of the system folder, which no database's folder holds.
    data_.writeFile("system/SetPriv.WSS",
                    "1\nShowAnalog\nАналоги\n0\n\n7\nyesno.mnu\\SYS\n\nПоказ\n\n\n");
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    onSettingsDialog([](TSetPrivateForm *settings) {
        settings->WSSStringGrid->FocusCell(1, 1);
        QStringList codes, captions;
        QRadioButton *checked = nullptr;
        for (QRadioButton *b : settings->WSSVarPanel->findChildren<QRadioButton *>()) {
            codes.append(b->property("code").toString());
            captions.append(b->text());
            if (b->isChecked())
                checked = b;
        }
        EXPECT_EQ(codes, (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->property("code").toString(), settings->WSSStringGrid->Cells(1, 1));
    });
    form_->ToolButtonSetPrive->click();
}

TEST_F(ProvisionWindow, ChangedYearEndChangesTheHalfYearOfTheNextComputation) {
    data_.writeFile("system/SetPriv.WSS", "1\nDatFinOs\nКонец осеннего семестра\n0\n\n0\n\n\n"
                                          "Дата ГГГГММДД\n\n\n");
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 2, "01.01")}, {910, "^AU^110"}});
    selectDiscipline();
    compute();
    EXPECT_EQ(form_->State().HalfYearCode, "0");
    form_->ToolButtonKum->click();

    onNextDialog([](QWidget *dialog) {
        auto *settings = qobject_cast<TSetPrivateForm *>(dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->HelpLabel->text(), QStringLiteral("Дата ГГГГММДД"));
        EXPECT_EQ(settings->WSSVarEdit->text(), QStringLiteral("20991231"));
        settings->WSSVarEdit->setText(QStringLiteral("20000101"));
        settings->ApplyBitBtn->click();
    });
    form_->ToolButtonSetPrive->click();
    EXPECT_EQ(WorkstationIni().ReadString("PRIVATE", "DatFinOs", ""), "20000101");
    ASSERT_TRUE(linkRefillEnded());
    compute();
    EXPECT_EQ(form_->State().HalfYearCode, "9");
    EXPECT_EQ(form_->LabelLinkTitDop->text(), QStringLiteral(" - Данные для весеннего семестра"));
}

// The calculation's protocol goes to the tracing file with [Main]
// show_glob_task and to the debugging file with the personal setting
// DebugKKO, each by its own switch.
TEST_F(ProvisionWindow, TheProtocolFilesFollowTheirOwnSwitches) {
    startWithTestFaculty();
    addRecord("KVCAT", {{691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    selectDiscipline();
    const QDir work(WorkFolder());
    const QString tracing = work.filePath(QStringLiteral("Form693Test.txt"));
    const QString debugging = work.filePath(QStringLiteral("DebugKKO.txt"));
    const struct {
        bool globTask;
        const char *debug;
    } cases[] = {{false, "1"}, {true, "0"}, {true, "1"}, {false, "0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.globTask) + c.debug);
        QFile::remove(tracing);
        QFile::remove(debugging);
        form_->State().Settings.SetOn(Key("show_glob_task"), c.globTask);
        WorkstationIni().WriteString("PRIVATE", "DebugKKO", c.debug);
        compute();
        ASSERT_TRUE(form_->ToolButtonKum->isChecked());
        EXPECT_EQ(QFile::exists(tracing), c.globTask);
        EXPECT_EQ(QFile::exists(debugging), std::string(c.debug) == "1");
        form_->ToolButtonKum->click();
        ASSERT_TRUE(linkRefillEnded());
    }
}

TEST(ProvisionWindows, TextsFit) {
    for (int fontSize : {1, 4}) {
        SCOPED_TRACE(fontSize);
        FontSizeScope scope(fontSize);
        TFormFilial filial;
        TStringList branches;
        branches.AddObject(Utf8ToAnsiText("КФ (Коломенский филиал)"), 0);
        filial.SetBranches(branches);
        EXPECT_TEXTS_FIT(filial);
        TBooksState state;
        TSetPrivateForm settings(state);
        EXPECT_TEXTS_FIT(settings);
        TMnuPrivateForm values(settings.SetUnnamedStringGrid);
        EXPECT_TEXTS_FIT(values);
    }
}

TEST_F(ProvisionWindow, HandOverFromATableOfTwoDatabasesOpensTheRowsDatabase) {
    const int ebs = computeOverTwoDatabases().second;
    TBooksState &state = form_->State();
    ASSERT_TRUE(state.Link.ProvisionTable);
    int row = -1;
    for (int r = 1; r < form_->StrgTabLink->RowCount(); ++r)
        if (form_->StrgTabLink->Objects(0, r) == ebs && form_->StrgTabLink->Objects(8, r) == 2)
            row = r;
    ASSERT_GT(row, 0);
    form_->StrgTabLink->FocusCell(1, row);
    state.ActivePane = kLinkPane;
    msgbox::setNextAnswer(msgbox::No);
    form_->ToolButtonCorr->click();
    EXPECT_EQ(state.Pane(kLinkPane).DbName, "EBS");
}

// A provision table over two catalogue databases: the rows of each database
// in their own shade, the total rows in the fourth shade, as drawn.
TEST_F(ProvisionWindow, TheRowsOfEachDatabaseAndTheTotalsAreShaded) {
    const auto [book, ebs] = computeOverTwoDatabases();
    TBooksState &state = form_->State();
    ASSERT_TRUE(state.Link.ProvisionTable);
    TMyAdvStringGrid *table = form_->StrgTabLink;
    const TWorkstationSettings &s = state.Settings;
    table->FocusCell(1, 0);
    table->clearSelection();
    const QImage shot = table->viewport()->grab().toImage();
    const auto *delegate = qobject_cast<TPaneGridDelegate *>(table->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The shade of a row, as decided and as drawn at the blank right end of a cell.
    const auto shadeOf = [&](int row) {
        const int decided = delegate->Decide(4, row, false).fillColour;
        const QRect cell = table->CellRect(4, row);
        const QColor drawn = shot.pixelColor(cell.right() - 2, cell.center().y());
        EXPECT_EQ(drawn, WindowsColor(decided, table->palette())) << "row " << row;
        return decided;
    };
    std::set<int> databases;
    int totals = 0;
    for (int r = 1; r < table->RowCount(); ++r) {
        if (table->Objects(0, r) == book || table->Objects(0, r) == ebs) {
            const int number = table->Objects(8, r);
            databases.insert(number);
            EXPECT_EQ(shadeOf(r), number == 1 ? s.Int(Key("StrgColor1")) : s.Int(Key("StrgColor2")))
                << "row " << r;
        } else if (table->Objects(5, r) == 5) {
            ++totals;
            EXPECT_EQ(shadeOf(r), s.Int(Key("StrgColor4"))) << "row " << r;
        }
    }
    EXPECT_EQ(databases, (std::set<int>{1, 2}));
    EXPECT_GE(totals, 2);
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("provision-two-databases.png"))));
}

// A computed table of more rows than the pane shows is reached through its
// own scroll bar, from its first row to its last.
TEST_F(ProvisionWindow, AComputedTableOfManyRowsHasItsScrollBar) {
    startWithTestFaculty();
    for (int i = 1; i <= 40; ++i)
        addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(i)},
                            {691, testDiscipline("Д/О", 1, "01.01")},
                            {910, "^AU^110"}});
    selectDiscipline();
    compute();
    ASSERT_TRUE(form_->State().Link.ProvisionTable);
    TMyAdvStringGrid *table = form_->StrgTabLink;
    const int last = table->RowCount() - 1;
    ASSERT_GE(last, 43);
    QScrollBar *bar = form_->LinkScrollBar;
    ASSERT_TRUE(bar->isVisibleTo(form_.get()));
    EXPECT_FALSE(form_->BriefRecScrollBar->isVisibleTo(form_.get()));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), last - 1);
    EXPECT_EQ(bar->value(), 0);
    const auto shown = [table](int row) {
        const int top = table->rowViewportPosition(row);
        return top >= table->rowHeight(0) &&
               top + table->rowHeight(row) <= table->viewport()->height();
    };
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(last));
    const QRect titles(0, 0, table->viewport()->width(), table->rowHeight(0));
    const QImage titlesAtTop = table->viewport()->grab().toImage().copy(titles);
    // The wheel over the table moves its bar, and the bar's arrow goes on from there.
    for (int notch = 0; notch < 5; ++notch) {
        const QPointF at = table->viewport()->rect().center();
        QWheelEvent wheel(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
    }
    const int wheeled = bar->value();
    EXPECT_GT(wheeled, 3);
    EXPECT_EQ(table->Row(), wheeled + 1);
    EXPECT_TRUE(shown(wheeled + 1));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), wheeled + 1);
    EXPECT_EQ(table->Row(), wheeled + 2);
    EXPECT_TRUE(shown(wheeled + 2));
    EXPECT_FALSE(shown(1));
    bar->setValue(bar->maximum());
    EXPECT_EQ(table->Row(), last);
    EXPECT_TRUE(shown(last));
    // The title row stays above the rows, drawn as it was.
    EXPECT_EQ(table->CellRect(3, 0).top(), 0);
    EXPECT_EQ(table->viewport()->grab().toImage().copy(titles), titlesAtTop);
    // The header above the table shows its captions whole, within its width.
    const QHeaderView *header = form_->HeaderKKO;
    EXPECT_EQ(CutTexts(header->parentWidget()).join(u'\n').toStdString(), "");
    EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), header->width());
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("provision-table-long.png"))));
}

// A table that holds its whole result is fitted to its pane again when the
// pane changes its size, by a resize of the window or by the splitter above
// it: the row the user chose stays selected and in view, with the bar on it,
// and the pane the user works in stays the active one.
TEST_F(ProvisionWindow, AResizeKeepsTheChosenRowOfAWholeTableAndTheActivePane) {
    // Twenty similar documents of the discipline; forty textbooks to compute.
    QString similar = QStringLiteral("'Dbn=KVCAT'/");
    for (int i = 1; i <= 20; ++i)
        similar += QStringLiteral("'Документ %1&&&%1'/").arg(i);
    data_.writeFile("databases/VUZ/LikeThisKO.pft", similar);
    startWithTestFaculty();
    for (int i = 1; i <= 40; ++i)
        addRecord("KVCAT", {{200, "^AУчебник " + std::to_string(i)},
                            {691, testDiscipline("Д/О", 1, "01.01")},
                            {910, "^AU^110"}});
    const QSize windowSize = form_->size();
    const QList<int> splitSizes = form_->SplitterMain->sizes();
    struct Table {
        const char *name;
        std::function<void()> show;
    };
    const Table tables[] = {
        {"similar documents", [this] { form_->ToolButtonLinkLikeThis->click(); }},
        {"computed provision table", [this] { compute(); }},
    };
    // A shorter pane leaves the rows down to the chosen one no room.
    struct Road {
        const char *name;
        std::function<void()> resize;
        bool shorter;
    };
    const Road roads[] = {
        {"a narrower window", [&] { form_->resize(windowSize.width() - 150, windowSize.height()); },
         false},
        {"a lower window", [&] { form_->resize(windowSize.width(), windowSize.height() - 150); },
         true},
        {"the splitter dragged down",
         [&] {
             form_->SplitterMain->setSizes({splitSizes[0] + 150, splitSizes[1] - 150});
         },
         true},
    };
    TMyAdvStringGrid *table = form_->StrgTabLink;
    const auto bottom = [table](int r) {
        return table->rowViewportPosition(r) + table->rowHeight(r);
    };
    const auto shown = [&](int r) {
        return table->rowViewportPosition(r) >= table->rowHeight(0) &&
               bottom(r) <= table->viewport()->height();
    };
    for (const Table &t : tables)
        for (const Road &road : roads) {
            SCOPED_TRACE(std::string(t.name) + ", " + road.name);
            form_->resize(windowSize);
            form_->SplitterMain->setSizes(splitSizes);
            QCoreApplication::processEvents();
            selectDiscipline();
            t.show();
            ASSERT_TRUE(table->isVisible());
            ASSERT_TRUE(form_->LinkScrollBar->isVisibleTo(form_.get()));
            // The lowest row shown whole is chosen.
            int row = 1;
            while (row + 1 < table->RowCount() && bottom(row + 1) <= table->viewport()->height())
                ++row;
            ASSERT_LT(row + 1, table->RowCount());
            table->FocusCell(1, row);
            const int chosenBottom = bottom(row);
            // The user goes on in the search pane.
            form_->MarkGridMouseDown(form_->StrG1, false, 2, 1);
            ASSERT_EQ(form_->State().ActivePane, kLeftPane);
            const QSize size = table->viewport()->size();
            road.resize();
            ASSERT_TRUE(QTest::qWaitFor([&] { return table->viewport()->size() != size; }, 2000));
            if (road.shorter)
                ASSERT_LT(table->viewport()->height(), chosenBottom);
            // The chosen row stays in view, below the titles, once the grid
            // has laid itself out (its own horizontal bar may come or go).
            QTest::qWait(50);
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown(row); }, 2000));
            EXPECT_EQ(table->Row(), row);
            EXPECT_EQ(form_->State().ActivePane, kLeftPane);
            // The bar still stands on the chosen row: one step down takes the next.
            EXPECT_EQ(form_->LinkScrollBar->value(), row - 1);
            form_->LinkScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            EXPECT_EQ(table->Row(), row + 1);
            EXPECT_TRUE(shown(row + 1));
        }
}

// Dragging the splitter between the panes resizes the search pane's table,
// which reads its page again: the row the user chose stays selected, and the
// computed table for it stays in the link pane.
TEST_F(ProvisionWindow, DraggingTheSplitterKeepsTheComputedTableOfTheSelectedRow) {
    data_.setIni("SearchKO", "ItemTab0", "DiscTab");
    startWithTestFaculty();
    addRecord("KVCAT",
              {{200, "^AУчебник"}, {691, testDiscipline("Д/О", 1, "01.01")}, {910, "^AU^110"}});
    TMyAdvStringGrid *left = form_->StrgTab;
    ASSERT_TRUE(left->isVisible());
    ASSERT_TRUE(linkRefillEnded());
    // The page begins a discipline or two before the test discipline.
    form_->FindKeyEdit->setText(QStringLiteral("Т"));
    ASSERT_TRUE(QTest::qWaitFor(
        [left] { return left->Cells(2, 1).startsWith(QStringLiteral("Т")); }, 5000));
    int row = 1;
    while (row < left->RowCount() && left->Cells(2, row) != kDiscipline)
        ++row;
    ASSERT_GT(row, 1);
    ASSERT_LT(row, 5);
    left->FocusCell(2, row);
    ASSERT_TRUE(linkRefillEnded());
    compute();
    ASSERT_TRUE(form_->State().Link.ProvisionTable);
    const int firstRows = left->RowCount();

    // The handle dragged up by 40 pixels with the mouse. The handle follows
    // the mouse while it moves, so each point is taken from where the press was
    // on the screen, not from where the handle has got to.
    QSplitterHandle *handle = form_->SplitterMain->handle(1);
    const QPoint from = handle->rect().center();
    const QPointF pressedAt = handle->mapToGlobal(QPointF(from));
    const int firstSize = form_->SplitterMain->sizes().value(0);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int dy = 10; dy <= 40; dy += 10) {
        const QPointF screen = pressedAt - QPointF(0, dy);
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(screen), screen, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier,
                        handle->mapFromGlobal(pressedAt - QPointF(0, 40)).toPoint());
    EXPECT_EQ(form_->SplitterMain->sizes().value(0), firstSize - 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return left->RowCount() < firstRows; }, 5000));
    EXPECT_EQ(left->Row(), row);
    EXPECT_EQ(left->Cells(2, row), kDiscipline);
    QTest::qWait(50);
    EXPECT_FALSE(form_->TimerScroll->isActive());
    EXPECT_TRUE(form_->State().Link.ProvisionTable);
    EXPECT_TRUE(form_->ToolButtonKum->isChecked());
    EXPECT_TRUE(form_->StrgTabLink->isVisible());
    EXPECT_TRUE(form_->grab().save(ScreenshotPath(QStringLiteral("provision-after-splitter.png"))));
}

// Readers access switched off in the personal settings while the transfer
// pane works in the readers database: the readers item leaves its box, and
// the pane opens the database the box then names, so the transfer commands
// work where the box says. The search and link boxes keep naming their panes'
// databases as before.
TEST_F(ProvisionWindow, ReadersSwitchedOffWhileTheTransferPaneShowsThemMoveThePaneWithItsBox) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    ASSERT_TRUE(linkRefillEnded(10000));
    TFormBooks &f = *form_;
    const int readers = f.ComboBoxDbName2->findText(QStringLiteral("RDR "), Qt::MatchStartsWith);
    ASSERT_GE(readers, 0);
    f.ComboBoxDbName2->setCurrentIndex(readers);
    f.ComboBoxDbName2Change();
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_EQ(f.State().Pane(kRightPane).DbName, "RDR");
    const QString left = f.ComboBoxDbName1->currentText();

    onSettingsDialog(
        [this](TSetPrivateForm *) { form_->State().Settings.SetOn(Key("AccessRDR"), false); });
    f.ToolButtonSetPrive->click();
    EXPECT_TRUE(linkRefillEnded());

    const auto database = [](QComboBox *combo) { return DatabaseOfItem(combo->currentText()); };
    EXPECT_LT(f.ComboBoxDbName2->findText(QStringLiteral("RDR "), Qt::MatchStartsWith), 0);
    EXPECT_FALSE(database(f.ComboBoxDbName2).empty());
    EXPECT_EQ(f.State().Pane(kRightPane).DbName, database(f.ComboBoxDbName2));
    EXPECT_EQ(f.ComboBoxDbName1->currentText(), left);
    EXPECT_EQ(f.State().Pane(kLeftPane).DbName, database(f.ComboBoxDbName1));
    EXPECT_EQ(f.State().Link.Database, database(f.ComboBoxLink));
}
