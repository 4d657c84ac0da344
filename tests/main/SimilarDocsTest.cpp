// Similar documents: the like-this format's follow-up searches fill the link
// table as a result table of the target database.
#include "LinkFixture.h"

#include "common/Codecs.h"
#include "controls/LoopSpeedButton.h"
#include "main/SimilarDocs.h"
#include "main/Subsystems.h"
#include "main/ui/WindowsColors.h"
#include "tests/main/Lines.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

TEST(SimilarDocsFormat, CommentLinesAreLeftOutAndTheRestJoined) {
    EXPECT_EQ(LikeThisFormatText(linesOf({"/* comment", "'Dbn=KVCAT'/", "/*", "v200/"})),
              "'Dbn=KVCAT'/v200/");
    EXPECT_EQ(LikeThisFormatText(linesOf({"/* only"})), "");
}

TEST_F(LinkTest, SimilarDocumentsOfATextbookFillTheLinkTableFromTheTargetDatabase) {
    start("KVCAT", "VUZ");
    state_.Views.LeftPrefix = "T=";
    TGridModel table(3, 2, 1);
    const TSimilarDocuments found = FindSimilarDocuments(state_, table, "Математический анализ");
    ASSERT_TRUE(found.Ran);
    EXPECT_EQ(found.TargetDatabase, "KVCAT");
    EXPECT_TRUE(state_.Link.SpecialTable);
    EXPECT_TRUE(state_.Link.SimilarRecords) << "the viewer hides its list buttons for them";
    EXPECT_EQ(state_.CurrentPane, kLinkPane);
    // The follow-up query names the discipline of the textbook.
    ASSERT_FALSE(state_.FollowUpQueries.IsEmpty());
    EXPECT_NE(state_.FollowUpQueries[0].find("IDD="), std::string::npos);
    EXPECT_TRUE(
        table.Cells(1, 0).startsWith(QStringLiteral("Библиографический запрос по БД KVCAT:  ")));
    // The format's result line of the textbook: its title, its number as the key.
    ASSERT_GE(table.RowCount(), 2);
    EXPECT_TRUE(table.Cells(1, 1).startsWith(QStringLiteral("Математический анализ (")));
    EXPECT_EQ(table.Cells(2, 1), QStringLiteral("KVCAT"));
}

TEST_F(LinkTest, SimilarDocumentsKeepTheWorksheetTitles) {
    start("KVCAT", "VUZ");
    state_.Views.LeftPrefix = "T=";
    // A term with similar documents: the follow-up query takes the first title
    // cell, the other titles stay. A term without any: every title stays.
    struct Case {
        const char *term;
        QString firstTitle;
    };
    for (const Case &c :
         {Case{"Математический анализ", QStringLiteral("Библиографический запрос по БД KVCAT:  ")},
          Case{"Нет такого учебника", QStringLiteral("Документ")}}) {
        SCOPED_TRACE(c.term);
        TGridModel table(3, 2, 1);
        ASSERT_TRUE(FindSimilarDocuments(state_, table, c.term).Ran);
        ASSERT_EQ(table.ColCount(), 4);
        EXPECT_TRUE(table.Cells(1, 0).startsWith(c.firstTitle)) << table.Cells(1, 0).toStdString();
        EXPECT_EQ(table.Cells(2, 0), QStringLiteral("База данных"));
        EXPECT_EQ(table.Cells(3, 0), QStringLiteral("Шифр"));
    }
}

TEST_F(LinkTest, SimilarDocumentsWithoutTheFormatSettingDoNothing) {
    setting("DISPLAY", "PftLikeThis", "");
    setting("PRIVATE", "DBNLike", "");
    start("KVCAT", "VUZ");
    TGridModel table(3, 2, 1);
    table.SetCell(1, 1, QStringLiteral("как было"));
    EXPECT_FALSE(FindSimilarDocuments(state_, table, "Математический анализ").Ran);
    EXPECT_EQ(table.Cells(1, 1), QStringLiteral("как было"));
    EXPECT_FALSE(state_.Link.SpecialTable);
}

// The command hides the link pane's record commands over its table; the next
// ordinary refill shows the edit and deletion buttons again as the access
// rights set them, however often the command was pressed before.
TEST_F(MainWindowTest, SimilarDocumentsLeaveTheLinkEditButtonToTheNextRefill) {
    data_.setIni("MAIN", "AccessDel", "1");
    start();
    showTerms({QStringLiteral("Математический анализ"),
               QStringLiteral("Линейная алгебра и аналитическая геометрия")});
    const std::vector<QToolButton *> buttons = {form_->ToolButtonCorLink, form_->ToolButtonDelLink};
    for (const int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        form_->StrG1->FocusCell(2, 1);
        ASSERT_TRUE(linkRefillEnded());
        for (QToolButton *button : buttons) // AccessCorrLink and AccessDel are on
            ASSERT_FALSE(button->isHidden()) << button->objectName().toStdString();
        for (int i = 0; i < presses; ++i) {
            form_->ToolButtonLinkLikeThis->click();
            for (QToolButton *button : buttons)
                EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
        }
        form_->StrG1->FocusCell(2, 2);
        ASSERT_TRUE(linkRefillEnded());
        for (QToolButton *button : buttons)
            EXPECT_FALSE(button->isHidden()) << button->objectName().toStdString();
    }
}

namespace {

// The texts of a grid's rows from row 1, cells from column 1 joined by tabs.
std::vector<std::string> tableRows(const TMyAdvStringGrid *grid) {
    std::vector<std::string> rows;
    for (int r = 1; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < grid->ColCount(); ++c)
            cells << grid->Cells(c, r);
        rows.push_back(cells.join(QLatin1Char('\t')).toStdString());
    }
    return rows;
}

// What each column from 1 to the last but one has beyond its name's width
// and 5 pixels: the fitting shares the pane's spare width evenly among them.
std::vector<int> spareBeyondNames(const TMyAdvStringGrid *grid, const QStringList &names) {
    const QFontMetrics metrics(grid->font());
    std::vector<int> spare;
    for (int k = 1; k + 1 < grid->ColCount() && k <= names.size(); ++k)
        spare.push_back(grid->columnWidth(k) - metrics.horizontalAdvance(names[k - 1]) - 5);
    return spare;
}

// A text viewer that keeps the lines it was given.
struct TextViewer : TRecordViewer {
    void ShowRecords(int, const std::string &) override {}
    void Raise() override {}
    void Close() override {}
    void ShowText(const TStringList &lines) override {
        ++shown;
        for (int i = 0; i < lines.Count(); ++i)
            text.push_back(lines[i]);
    }
    void HideReaderBookAnalogButtons() override {}
    void ShowRecordsModal(const std::string &, const TStringList &, TStringList *) override {}
    int shown = 0;
    std::vector<std::string> text;
};

} // namespace

// The main window after the command over a title of the catalogue in the
// search pane, with a like-this format that gives two result lines.
class SimilarTable : public MainWindowTest {
protected:
    std::vector<std::string> showSimilarDocuments() {
        data_.writeFile("databases/KVCAT/LikeThisKO.pft",
                        "'Dbn=KVCAT'/'First line&&&1'/'Second line&&&2'/");
        data_.setIni("MAIN", "NameDbnStart", "KVCAT");
        start();
        showTerms({QStringLiteral("Математический анализ")});
        form_->StrG1->FocusCell(2, 1);
        EXPECT_TRUE(linkRefillEnded());
        form_->ToolButtonLinkLikeThis->click();
        return tableRows(form_->StrgTabLink);
    }
};

// The result table's columns are fitted by the names of its own worksheet
// (the follow-up query stands over the first one), not by those of the link
// item's table; the next ordinary refill shows the item's table under its own
// titles and fits it by its own names again.
TEST_F(SimilarTable, ColumnsAreFittedByTheirOwnNamesUntilTheNextRefill) {
    const QStringList itemNames = {QStringLiteral("Год"),
                                   QStringLiteral("Заглавие и сведения об ответственности"),
                                   QStringLiteral("Шифр")};
    const QStringList itemFormats = {QStringLiteral("v210^d"), QStringLiteral("v200^a"),
                                     QStringLiteral("v903")};
    QString worksheet = QStringLiteral("3\n");
    for (int k = 0; k < 3; ++k)
        worksheet += QStringLiteral("A\n") + itemNames[k] + QStringLiteral("\n0\n\n0\n\n\n\n\n") +
                     itemFormats[k] + QLatin1Char('\n');
    data_.writeFile("databases/KVCAT/TitleTab.wss", worksheet);
    data_.setIni("SearchKO", "ItemSecTabBCat0", "TitleTab");
    data_.setIni("SearchKO", "ItemSecNameBCat0", "v200^a");
    ASSERT_GE(showSimilarDocuments().size(), 2u);
    TMyAdvStringGrid *table = form_->StrgTabLink;
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->Cells(2, 0), QStringLiteral("База данных"));
    const std::vector<int> similar =
        spareBeyondNames(table, {QStringLiteral("Документ"), QStringLiteral("База данных"),
                                 QStringLiteral("Шифр")});
    ASSERT_EQ(similar.size(), 2u);
    EXPECT_GE(similar[0], 0);
    EXPECT_EQ(similar[0], similar[1]);

    showTerms({QStringLiteral("Математический анализ"), QStringLiteral("Дискретная математика")});
    form_->StrG1->FocusCell(2, 2);
    ASSERT_TRUE(linkRefillEnded());
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(TitleRow(table, 1), itemNames);
    const std::vector<int> item = spareBeyondNames(table, itemNames);
    ASSERT_EQ(item.size(), 2u);
    EXPECT_GE(item[0], 0);
    EXPECT_EQ(item[0], item[1]);
}

// The result table holds all its rows: the link table's step buttons leave
// them as they are.
TEST_F(SimilarTable, StepButtonsLeaveTheRowsAsTheyAre) {
    const std::vector<std::string> rows = showSimilarDocuments();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "First line\tKVCAT\t1");
    EXPECT_EQ(rows[1], "Second line\tKVCAT\t2");
    for (TLoopSpeedButtonEx *button : {form_->LinkTabNextButton, form_->LinkTabPrevButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form_->NextButtonTimer->isActive(); }, 5000));
        EXPECT_EQ(tableRows(form_->StrgTabLink), rows);
    }
}

// Nor does the link key field: a typed key finds nothing to page over them.
TEST_F(SimilarTable, KeyFieldLeavesTheRowsAsTheyAre) {
    const std::vector<std::string> rows = showSimilarDocuments();
    ASSERT_GE(rows.size(), 2u);
    form_->FindKeyLink->setText(QStringLiteral("Я"));
    form_->FindKeyLinkTimerTimer();
    EXPECT_EQ(tableRows(form_->StrgTabLink), rows);
}

// A title click shows the table's rows as text, a line a row, its cells
// separated by tabs.
TEST_F(SimilarTable, TitleClickShowsTheRowsAsText) {
    const std::vector<std::string> rows = showSimilarDocuments();
    ASSERT_GE(rows.size(), 2u);
    TextViewer viewer;
    const TSubsystems kept = form_->Subsystems();
    TSubsystems subsystems = kept;
    subsystems.Viewer = &viewer;
    form_->SetSubsystems(subsystems);
    EXPECT_TRUE(form_->StrgTabLinkMouseDown(1, 0));
    form_->SetSubsystems(kept);
    EXPECT_EQ(viewer.shown, 1);
    EXPECT_EQ(viewer.text, rows);
}

namespace {

// A record editor whose user leaves at once without changes.
struct LeavingWorksheets : TWorksheetLibrary {
    int WsInit(TIniFile &) override { return 0; }
    int WsEditRecords(const std::string &, const std::string &, const std::string &, TStringList &,
                      const QString &) override {
        ++edits;
        return 2;
    }
    void SetInitiallyChanged(int) override {}
    int edits = 0;
};

} // namespace

// The result table keeps its own colour while the commands of the other panes
// make their pane the active one (the transfer pane's edit button, after the
// editor ran, and the search pane's view); the brief list takes the window
// colour as ever.
TEST_F(SimilarTable, CommandsOfOtherPanesLeaveTheTableItsColour) {
    ASSERT_GE(showSimilarDocuments().size(), 2u);
    LeavingWorksheets worksheets;
    TSubsystems subsystems = form_->Subsystems();
    subsystems.Worksheets = &worksheets;
    form_->SetSubsystems(subsystems);
    const auto colour = [](const QWidget *grid) {
        return grid->palette().color(QPalette::Base).name().toStdString();
    };
    const std::string special =
        WindowsColor(form_->State().Settings.Int(Key("StrgColor2")), form_->palette())
            .name()
            .toStdString();
    const std::string window = form_->palette().color(QPalette::Base).name().toStdString();
    ASSERT_NE(special, window);
    ASSERT_TRUE(form_->State().Link.SpecialTable);
    ASSERT_EQ(colour(form_->StrgTabLink), special);
    const std::tuple<const char *, int, std::function<void()>> commands[] = {
        {"transfer pane edit", kRightPane, [this] { form_->ToolButtonCorRight->click(); }},
        {"search pane view", kLeftPane, [this] { form_->ToolButtonLook1->click(); }}};
    for (const auto &[name, pane, run] : commands) {
        SCOPED_TRACE(name);
        run();
        EXPECT_EQ(form_->State().ActivePane, pane);
        EXPECT_EQ(colour(form_->StrgTabLink), special);
        EXPECT_EQ(colour(form_->StrgLink), window);
    }
    EXPECT_EQ(worksheets.edits, 1);
    form_->SetSubsystems({});
}
