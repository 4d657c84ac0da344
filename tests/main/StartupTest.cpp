// The start-up of the main window against the test server program: the panes
// open on the configured databases, the database list is filtered, a missing
// or empty list ends the start, and the picture of the window after it.
#include "MainWindowFixture.h"
#include "main/ui/StatusPanels.h"
#include "tests/main/Lines.h"
#include "tests/support/Screenshots.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "controls/HintComboBox.h"
#include "format/FormatLogicCheck.h"
#include "main/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

using StartupTest = MainWindowTest;

QStringList comboItems(const QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

TEST_F(StartupTest, PanesOpenOnTheConfiguredDatabases) {
    start();
    ASSERT_TRUE(form_->Started());
    EXPECT_TRUE(msgbox::shown().isEmpty());
    TBooksState &state = form_->State();

    // The sample's start databases: the university database left and right,
    // the catalogue ([Main] NameLinkStart) in the link pane.
    EXPECT_EQ(form_->ComboBoxDbName1->currentText(),
              QStringLiteral("VUZ - Учебный процесс университета"));
    EXPECT_EQ(form_->ComboBoxDbName2->currentText(), form_->ComboBoxDbName1->currentText());
    EXPECT_EQ(form_->ComboBoxLink->currentText(),
              QStringLiteral("KVCAT - Каталог учебной литературы"));
    EXPECT_EQ(state.Pane(kLeftPane).DbName, "VUZ");
    EXPECT_EQ(state.Pane(kLinkPane).DbName, "KVCAT");
    EXPECT_EQ(state.Pane(kRightPane).DbName, "VUZ");
    EXPECT_EQ(state.CurrentPane, kLeftPane);
    for (const TEntryContext &pane : state.Panes)
        EXPECT_EQ(pane.State, kPaneOpened);
    EXPECT_EQ(state.Pane(kLinkPane).MaxMfn, 54);

    // Format lists: the menu's entries, then message 305, the chosen one.
    const TStringList &formats = state.Pane(kLinkPane).FormatMenu;
    ASSERT_EQ(formats.Count(), 3);
    EXPECT_EQ(formats[0], ansi("BRIEF - Краткое библиографическое описание"));
    EXPECT_EQ(formats[1], ansi("BRIEFKONEW - Описание с шифром хранения"));
    EXPECT_EQ(formats[2], MessageTable().Line(305));
    EXPECT_EQ(formats.Objects(0), 2);
    const TStringList &choice = state.Pane(kLinkPane).FormatChoice;
    ASSERT_EQ(choice.Count(), 2);
    EXPECT_EQ(choice[0], "PAZK");
    EXPECT_EQ(choice[1], "BRIEFKONEW");
    EXPECT_EQ(choice.Objects(0), 920);
    EXPECT_EQ(choice.Objects(1), 4);

    // What the panes show.
    EXPECT_EQ(form_->StatusBarLink->PanelText(0), QStringLiteral("  БД: KVCAT"));
    EXPECT_EQ(form_->StatusBarLink->PanelText(1), QStringLiteral("  Записей: 54"));
    EXPECT_EQ(form_->StatusBarLeft->PanelText(0), QStringLiteral("  БД: VUZ"));
    EXPECT_EQ(comboItems(form_->ComboBoxSchType1),
              (QStringList{"Дисциплины", "Коды дисциплин", "Кафедры", "Специальности"}));
    EXPECT_EQ(form_->windowTitle(),
              MessageTable().Message(3) + QStringLiteral(" - Книгообеспеченность. Пользователь "
                                                         "LIBRARIAN"));

    // The settings the login brought, and defaults for the keys it did not.
    EXPECT_EQ(state.Settings.Items(ItemKey("ItemPref")).Count(), 4);
    EXPECT_EQ(state.Settings.Text(Key("BriefPft")), "BRIEF");
    EXPECT_EQ(state.PrivateDatabase, "KVCAT");
    // The login name differs from the stored [PRIVATE] FIO.
    ASSERT_EQ(state.ChangedSettings.Count(), 1);
    EXPECT_EQ(state.ChangedSettings[0], "FIO=LIBRARIAN");
    EXPECT_EQ(state.PurposeCodes[0], "УЧ");

    // Showing the window set the request window's delay and keep-alive from the client ini.
    EXPECT_EQ(WaitForm->ShowWaitingSeconds, 5);
    EXPECT_EQ(WaitForm->TimerNoOperation.interval(), 2 * 60000);

    // Every file comes in a group read: the start-up files, then one read
    // per database opened; the left pane's files were cached by the right's.
    // The right pane's first search item shows a table: its worksheet is read.
    EXPECT_EQ(loggedRequests("L").size(), 4);
    // The left search type ends with the link database opened again.
    EXPECT_EQ(loggedRequests("O").size(), 4);
}

// The format-logic check of new records reads the check format of the
// current pane's database and runs it over that database.
TEST_F(StartupTest, TheFormatLogicCheckReadsTheCurrentPanesDatabase) {
    start();
    ASSERT_TRUE(form_->Started());
    TBooksState &state = form_->State();
    TStringList nameless;
    InitNewRecord(nameless);
    AddField(nameless, 920, 0, "DISC");
    AddField(nameless, 5, 0, ansi("ПИ"));
    TStringList remarks;
    ASSERT_EQ(state.CurrentPane, kLeftPane);
    EXPECT_FALSE(CheckRecordByFlc(nameless, "DBNFLCK", &remarks));
    ASSERT_EQ(remarks.Count(), 1);
    EXPECT_EQ(remarks[0], ansi(" Не задано название дисциплины"));
    // The catalogue has no such check: nothing to refuse.
    state.CurrentPane = kLinkPane;
    remarks.Clear();
    EXPECT_TRUE(CheckRecordByFlc(nameless, "DBNFLCK", &remarks));
    EXPECT_TRUE(remarks.IsEmpty());
    state.CurrentPane = kLeftPane;
}

TEST_F(StartupTest, DatabaseListIsFilteredForTheCombos) {
    struct Case {
        const char *name;
        QString readerMode;
        QStringList offered; // name and flag object
    };
    const Case cases[] = {
        {"normal", {}, {"VUZ 0", "KVCAT -1", "RDR 0", "SK 0"}},
        {"reader mode", "1", {"VUZ 0", "KVCAT -1", "RDR 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        data_.writeFile(QStringLiteral("databases/dbnam2.mnu"),
                        QStringLiteral("VUZ\nУниверситет\n-KVCAT\nКаталог\n-HELP\nСправка\n"
                                       "RQST\nЗаказы\nRDR\nЧитатели\nCMPL\nКомплектование\n"
                                       "SK\nСводный каталог\n*****\n"));
        data_.setIni("MAIN", "ReaderMode", c.readerMode);
        start();
        ASSERT_TRUE(form_->Started());
        QStringList offered;
        for (const auto &item : form_->State().DatabaseList)
            offered.append(QString::fromStdString(item.text) + " " + QString::number(item.object));
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(form_->ComboBoxLink->count(), c.offered.size());
        if (!c.readerMode.isEmpty()) {
            // The private database in the left pane, no transfer pane, most rights off.
            EXPECT_EQ(form_->State().Pane(kLeftPane).DbName, "KVCAT");
            EXPECT_TRUE(form_->windowTitle().contains(QStringLiteral(" (сервис ограничен)")));
            EXPECT_FALSE(form_->PanelRight->isVisibleTo(form_.get()));
            EXPECT_FALSE(form_->ToolButtonGlob->isVisibleTo(form_.get()));
            EXPECT_FALSE(form_->MenuServGlob->isEnabled());
            // The curriculum stays offered (once its window is there).
            EXPECT_TRUE(form_->ToolButtonTree->isVisibleTo(form_->ToolButtonTree->parentWidget()));
        }
    }
}

// Without the transfer pane ([MAIN] SHOWMOVE not 1) the move button stays
// out of reach, also after a search type whose transfer would show it.
TEST_F(StartupTest, WithoutTheTransferPaneTheMoveButtonStaysOutOfReach) {
    data_.setIni("MAIN", "SHOWMOVE", "0");
    data_.setIni("SearchKO", "ItemFstVuz0", "MoveLeft");
    data_.setIni("SearchKO", "ItemGlobVuz0", "MoveLeft");
    start();
    ASSERT_TRUE(form_->Started());
    QToolButton *move = form_->ToolButtonMove;
    const auto reachable = [this, move] {
        return move->isVisibleTo(form_.get()) && move->width() > 0;
    };
    EXPECT_FALSE(form_->PanelRight->isVisibleTo(form_.get()));
    EXPECT_FALSE(reachable());
    form_->ComboBoxSchType1Change();
    QApplication::processEvents();
    EXPECT_FALSE(reachable());
}

TEST_F(StartupTest, WithoutADatabaseListTheStartEnds) {
    struct Case {
        const char *name;
        QString list;
        int message;
    };
    const Case cases[] = {
        {"missing", {}, 139},
        {"nothing offered", QStringLiteral("HELP\nСправка\nRQST\nЗаказы\n*****\n"), 141},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.list.isEmpty())
            QFile::remove(data_.path() + QStringLiteral("/databases/dbnam2.mnu"));
        else
            data_.writeFile(QStringLiteral("databases/dbnam2.mnu"), c.list);
        start();
        EXPECT_FALSE(form_->Started());
        EXPECT_FALSE(form_->isVisible());
        ASSERT_FALSE(msgbox::shown().isEmpty());
        const msgbox::Request &box = msgbox::shown().first();
        EXPECT_EQ(box.caption, MessageTable().Message(140));
        EXPECT_TRUE(box.text.startsWith(MessageTable().Message(c.message)));
        // No pane was opened.
        EXPECT_TRUE(loggedRequests("O").isEmpty());
    }
}

TEST_F(StartupTest, TheWindowAfterStartUp) {
    data_.setIni("MAIN", "Scalable", "0");
    start();
    ASSERT_TRUE(form_->Started());
    form_->resize(1000, 640);
    const QPixmap picture = form_->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(ScreenshotPath(QStringLiteral("main-window.png"))));
    // The panes show their databases; the link pane the catalogue and the
    // private database the provision counts on.
    EXPECT_EQ(form_->StatusBarRight->PanelText(0), QStringLiteral("  БД: VUZ"));
    EXPECT_EQ(form_->StatusBarLink->PanelText(4), QStringLiteral("  Каталог: KVCAT"));
    EXPECT_EQ(form_->StatusBarLink->PanelText(3), QStringLiteral("  с БД студентов"));
    EXPECT_TRUE(form_->ComboBoxLink->isEnabled());
    EXPECT_FALSE(form_->ToolButtonAnal->isVisibleTo(form_.get()));
}
