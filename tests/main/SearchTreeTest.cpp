// Search items grouped under headings: the tree built from the settings, the
// item a database change starts with, and the left pane's tree control in
// place of the search-type combo against the test server program.
#include "MainWindowFixture.h"
#include "tests/support/Screenshots.h"

#include "common/Codecs.h"
#include "controls/HintComboBox.h"
#include "controls/MyAdvStringGrid.h"
#include "main/SearchItemTree.h"
#include "main/WorkstationSettings.h"
#include "main/ui/SearchItemTreeBox.h"
#include "server/ServerFiles.h"
#include "tests/main/Lines.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QTest>
#include <QTreeView>

namespace {

// Settings of a [SearchKO] section written in the test (in code page 1251, as the server sends
// them).
TWorkstationSettings searchTreeSettings(std::initializer_list<const char *> lines) {
    TStringList ini{};
    ini.Append("[SearchKO]");
    for (const char *line : lines)
        ini.Append(ansi(line));
    TIniFile file;
    file.SetStrings(ini);
    TWorkstationSettings s;
    s.Read(file);
    return s;
}

} // namespace

TEST(SearchItemTree, HeadingsTakeTheirMembersAndEveryOtherItemStaysAtTheTop) {
    const TWorkstationSettings s = searchTreeSettings({
        "ItemNumb=8",
        // A member written before its heading.
        "ItemName0=Кафедры",
        "ItemPref0=DISCKH=",
        "ItemMenu0=kafch.mnu",
        "ItemSecSch0='K=',v3",
        "ItemIdentUpVuz0=2",
        "ItemName1=Все",
        // A heading's own ItemIdentUpVuz does not move it.
        "ItemName2=Структура",
        "ItemPref2=STR=",
        "ItemIdentVuz2=2",
        "ItemIdentUpVuz2=1",
        "ItemName3=Дисциплины",
        "ItemIdentVuz3=01",
        "ItemName4=Коды",
        "ItemPref4=IDD=",
        "ItemIdentUpVuz4=1",
        // A number no heading has.
        "ItemName5=Без группы",
        "ItemIdentUpVuz5=9",
        // A second heading with a number taken: it gets no members.
        "ItemName6=Повтор",
        "ItemIdentVuz6=2",
        "ItemName7=Текст",
        "ItemIdentVuz7=abc",
        "ItemIdentUpVuz7=-1",
    });
    EXPECT_TRUE(SearchItemsGrouped(s));
    const std::vector<TSearchTreeEntry> tree = BuildSearchItemTree(s);
    struct Line {
        const char *name;
        TSearchTreeEntry::Kind kind;
        int item;
        int parent;
    };
    const Line expected[] = {
        {"Все", TSearchTreeEntry::Item, 1, -1},
        {"Структура", TSearchTreeEntry::Heading, 2, -1},
        {"Кафедры", TSearchTreeEntry::Item, 0, 1},
        {"Дисциплины", TSearchTreeEntry::Heading, 3, -1},
        {"Коды", TSearchTreeEntry::Item, 4, 3},
        {"Без группы", TSearchTreeEntry::Item, 5, -1},
        {"Повтор", TSearchTreeEntry::Heading, 6, -1},
        {"Текст", TSearchTreeEntry::Item, 7, -1},
    };
    ASSERT_EQ(tree.size(), std::size(expected));
    for (std::size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(tree[i].Name, Utf8ToAnsiText(expected[i].name)) << i;
        EXPECT_EQ(tree[i].EntryKind, expected[i].kind) << i;
        EXPECT_EQ(tree[i].SearchItem, expected[i].item) << i;
        EXPECT_EQ(tree[i].Parent, expected[i].parent) << i;
    }
    // A heading is searched by nothing; an item keeps its prefix, menu and link format.
    EXPECT_EQ(tree[1].Prefix, "-");
    EXPECT_EQ(tree[2].Prefix, "DISCKH=");
    EXPECT_EQ(tree[2].Menu, "kafch.mnu");
    EXPECT_EQ(tree[2].LinkFormat, "'K=',v3");

    const TWorkstationSettings flat = searchTreeSettings(
        {"ItemNumb=2", "ItemName0=Один", "ItemIdentUpVuz0=1", "ItemName1=Два", "ItemIdentVuz1=0"});
    EXPECT_FALSE(SearchItemsGrouped(flat));
    EXPECT_TRUE(BuildSearchItemTree(flat).empty());
}

TEST(SearchItemTree, ADatabaseChangeStartsWithAnItemThatIsNoHeading) {
    // Headings 0, 3 and 4.
    const TWorkstationSettings s =
        searchTreeSettings({"ItemNumb=5", "ItemIdentVuz0=1", "ItemIdentVuz3=2", "ItemIdentVuz4=3"});
    const TWorkstationSettings flat = searchTreeSettings({"ItemNumb=5"});
    const TWorkstationSettings allHeadings =
        searchTreeSettings({"ItemNumb=2", "ItemIdentVuz0=1", "ItemIdentVuz1=2"});
    struct Case {
        const TWorkstationSettings &settings;
        int saved, expected;
    };
    const Case cases[] = {
        {s, -1, 1},    {s, 2, 2},    {s, 3, 1},    {s, 7, 1},           {s, 0, 1},
        {flat, -1, 0}, {flat, 4, 4}, {flat, 5, 0}, {allHeadings, 1, 1}, {allHeadings, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            StartSearchItem(c.settings, c.saved, c.settings.Items(ItemKey("ItemName")).Count()),
            c.expected)
            << c.saved;
}

TEST(SearchItemTreeBox, ThePopupShowsEveryNameWhole) {
    TSearchItemTreeBox box;
    QFont font = box.font();
    font.setPointSize(12);
    box.setFont(font);
    box.resize(150, box.sizeHint().height());
    std::vector<TSearchTreeEntry> entries(3);
    entries[0] = {ansi("Учебный процесс"), TSearchTreeEntry::Heading, "-", "", "", 0, -1};
    entries[1] = {ansi("Дисциплины кафедр по учебным планам всех форм обучения"),
                  TSearchTreeEntry::Item,
                  "DISCKH=",
                  "",
                  "",
                  1,
                  0};
    entries[2] = {ansi("Кафедры"), TSearchTreeEntry::Item, "KAF=", "", "", 2, -1};
    box.SetEntries(entries);
    box.ShowSearchItem(1);
    EXPECT_EQ(box.currentText(),
              QStringLiteral("Дисциплины кафедр по учебным планам всех форм обучения"));
    box.show();
    box.showPopup();
    QTreeView *view = box.TreeView();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 2000));
    // The widest line (the member, indented) with its icon.
    EXPECT_LE(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(0),
              view->viewport()->width());
    box.hidePopup();
}

namespace {

class SearchTreeWindowTest : public MainWindowTest {
protected:
    // The sample's search items grouped: "Дисциплины" heads "Коды дисциплин"
    // and "Кафедры"; "Специальности" stays ungrouped.
    void group() {
        data_.setIni("SearchKO", "ItemIdentVuz0", "1");
        data_.setIni("SearchKO", "ItemIdentUpVuz1", "1");
        data_.setIni("SearchKO", "ItemIdentUpVuz2", "1");
    }

    // Every request the server logged from line `from` on, without time,
    // client and duration, one a line.
    std::string requestsFrom(qsizetype from) const {
        QStringList lines = server_->logText().split(u'\n', Qt::SkipEmptyParts).mid(from);
        for (QString &line : lines)
            line = line.section(u' ', 1).section(QStringLiteral(" client="), 0, 0);
        return lines.join(u'\n').toStdString();
    }
    qsizetype requestCount() const {
        return server_->logText().split(u'\n', Qt::SkipEmptyParts).size();
    }

    // Clicks an entry of the open popup.
    void clickEntry(const QModelIndex &index) {
        QTreeView *view = form_->ComboBoxSchTree1->TreeView();
        ASSERT_TRUE(index.isValid());
        const QPoint at = view->visualRect(index).center();
        // The popup ignores a release that follows its opening too closely.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // What the left pane and the link pane show, one cell a line.
    std::string paneTexts() {
        QStringList texts;
        TFormBooks &f = *form_;
        texts << QString::fromStdString(f.State().Views.LeftPrefix)
              << QString::number(f.ComboBoxSchType1->currentIndex());
        for (const TMyAdvStringGrid *grid : {f.StrG1, f.StrgLink})
            for (int r = 0; r < grid->RowCount(); ++r)
                for (int c = 0; c < grid->ColCount(); ++c)
                    texts << grid->Cells(c, r);
        return texts.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(SearchTreeWindowTest, TheTreeShowsTheGroupsInPlaceOfTheCombo) {
    group();
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TSearchItemTreeBox *tree = f.ComboBoxSchTree1;
    EXPECT_TRUE(f.State().SearchItemsGrouped);
    EXPECT_FALSE(f.ComboBoxSchType1->isVisible());
    ASSERT_TRUE(tree->isVisible());
    // The combo keeps every item, the heading too.
    EXPECT_EQ(f.ComboBoxSchType1->count(), 4);

    const QAbstractItemModel *model = tree->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex heading = model->index(0, 0);
    EXPECT_EQ(heading.data().toString(), QStringLiteral("Дисциплины"));
    EXPECT_FALSE(heading.flags() & Qt::ItemIsSelectable);
    ASSERT_EQ(model->rowCount(heading), 2);
    EXPECT_EQ(model->index(0, 0, heading).data().toString(), QStringLiteral("Коды дисциплин"));
    EXPECT_EQ(model->index(1, 0, heading).data().toString(), QStringLiteral("Кафедры"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Специальности"));

    // The heading is item 0: the pane starts with the first item under it.
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 1);
    EXPECT_EQ(tree->currentText(), QStringLiteral("Коды дисциплин"));
    EXPECT_EQ(f.State().Views.LeftPrefix, "IDD=");
    EXPECT_EQ(f.StrG1->Cells(2, 0), QStringLiteral("Коды дисциплин"));

    // A click on the heading chooses nothing; the popup stays open.
    tree->showPopup();
    clickEntry(heading);
    EXPECT_TRUE(tree->TreeView()->isVisible());
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 1);

    // A member chosen in the tree: the requests and the panes of the same choice in the combo.
    ClearServerFileCache();
    qsizetype from = requestCount();
    clickEntry(tree->IndexOfSearchItem(2));
    EXPECT_FALSE(tree->TreeView()->isVisible());
    EXPECT_EQ(tree->currentText(), QStringLiteral("Кафедры"));
    EXPECT_EQ(f.State().Views.LeftPrefix, "DISCKH=");
    const std::string byTree = requestsFrom(from);
    const std::string treePanes = paneTexts();
    EXPECT_FALSE(byTree.empty());

    f.ComboBoxSchTree1Choose(1);
    ClearServerFileCache();
    from = requestCount();
    f.ComboBoxSchType1->setCurrentIndex(2);
    emit f.ComboBoxSchType1->activated(2);
    EXPECT_EQ(requestsFrom(from), byTree);
    EXPECT_EQ(paneTexts(), treePanes);
    EXPECT_EQ(f.State().LeftSearchItemIndex, 2);
    // The tree followed the combo.
    EXPECT_EQ(tree->currentText(), QStringLiteral("Кафедры"));

    // Enter on the heading in the popup keeps the item.
    tree->showPopup();
    tree->TreeView()->setCurrentIndex(heading);
    QTest::keyClick(tree->TreeView(), Qt::Key_Return);
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 2);
    EXPECT_EQ(tree->currentText(), QStringLiteral("Кафедры"));
    tree->hidePopup();

    // Down steps over the heading's end to the ungrouped item.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 3);
    EXPECT_EQ(f.State().Views.LeftPrefix, "VSPEC=");
    EXPECT_EQ(tree->currentText(), QStringLiteral("Специальности"));
}

TEST_F(SearchTreeWindowTest, TheTreeFollowsTheComboAndGivesWayToItForOtherDatabases) {
    group();
    start();
    ASSERT_TRUE(form_->Started());
    TFormBooks &f = *form_;
    TSearchItemTreeBox *tree = f.ComboBoxSchTree1;
    // The combo changed by another path (the refinement window sets it so).
    f.ComboBoxSchType1->setCurrentIndex(3);
    EXPECT_EQ(tree->currentText(), QStringLiteral("Специальности"));
    EXPECT_EQ(tree->SearchItem(), 3);

    // A catalogue's search items are not grouped: its combo shows.
    const int university = f.ComboBoxDbName1->currentIndex();
    const int catalogue = f.ComboBoxDbName1->findText(QStringLiteral("KVCAT"), Qt::MatchStartsWith);
    ASSERT_GE(catalogue, 0);
    f.ComboBoxDbName1->setCurrentIndex(catalogue);
    f.ComboBoxDbName1Change();
    EXPECT_TRUE(f.ComboBoxSchType1->isVisible());
    EXPECT_FALSE(tree->isVisible());

    // Back on the university database the saved item 0 is the heading: its first member.
    f.ComboBoxDbName1->setCurrentIndex(university);
    f.ComboBoxDbName1Change();
    EXPECT_FALSE(f.ComboBoxSchType1->isVisible());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(f.ComboBoxSchType1->currentIndex(), 1);
    EXPECT_EQ(tree->currentText(), QStringLiteral("Коды дисциплин"));

    // The window with the tree open, for the documentation.
    tree->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->TreeView()->isVisible(); }, 2000));
    QPixmap picture = f.grab();
    QWidget *popup = tree->TreeView()->window();
    const QPoint popupAt = f.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    QPainter painter(&picture);
    painter.drawPixmap(popupAt, popup->grab());
    painter.end();
    // The left pane's upper part with the popup over it.
    const QRect area =
        QRect(f.PanelLeft->mapTo(&f, QPoint(0, 0)), f.PanelLeft->size())
            .united(QRect(popupAt, popup->size()))
            .intersected(QRect(0, 0, picture.width(), f.StrG1->mapTo(&f, QPoint(0, 0)).y() + 160));
    EXPECT_TRUE(picture.copy(area).save(ScreenshotPath(QStringLiteral("search-tree.png"))));
    tree->hidePopup();
}

TEST_F(SearchTreeWindowTest, WithoutHeadingsTheComboAloneShows) {
    start();
    ASSERT_TRUE(form_->Started());
    EXPECT_FALSE(form_->State().SearchItemsGrouped);
    EXPECT_TRUE(form_->State().Diction.empty());
    EXPECT_TRUE(form_->ComboBoxSchType1->isVisible());
    EXPECT_FALSE(form_->ComboBoxSchTree1->isVisible());
}
