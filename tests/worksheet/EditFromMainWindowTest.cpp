// Editing a pane's marked records from the main window: the loop over the
// record editor with its captions and moves, saving and the protocol a save
// shows, going to an MFN, and a record that the format-logic check refuses.
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "controls/FormLog.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "main/RecordEditing.h"
#include "server/Commands.h"
#include "tests/main/MainWindowFixture.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/WSForm.h"
#include "worksheet/ui/WorksheetLibrary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

namespace {

class EditFromMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        resetWsStateForTest();
    }
    void TearDown() override {
        resetWsStateForTest();
        MainWindowTest::TearDown();
    }
    void startWithLibrary() {
        data_.setIni(QStringLiteral("WS"), QStringLiteral("DISPLAYABLE"), QStringLiteral("0"));
        start();
        library_ = std::make_unique<TWorksheetLibraryImpl>();
        TSubsystems subsystems;
        subsystems.Worksheets = library_.get();
        form_->SetSubsystems(subsystems);
        database_ = form_->State().Pane(kLinkPane).DbName;
    }
    int storeRecord(const char *title) { return storeRecordIn(database_, "PAZK", title); }
    // A new record of the kind (field 920) with the title, written to the database.
    static int storeRecordIn(const std::string &database, const char *kind, const char *title) {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, -1, kind);
        AddField(record, 200, -1, title);
        TStringList answer;
        RequestWriteRecord(database, false, true, record, answer);
        return GetRecordMfn(record);
    }
    std::string title(int mfn) {
        TStringList record;
        RequestReadRecord(database_, mfn, false, record);
        const int f = FindFieldOccurrence(record, 200, 1);
        return f > 0 ? record[f + 3] : std::string();
    }
    // Each showing of the editor runs the next step. Showings are counted by
    // the window's show events, so that a window closed and shown again
    // between two ticks of the timer still counts as a new showing.
    void onShowings(std::deque<std::function<void()>> steps) {
        steps_ = std::move(steps);
        QApplication::instance()->installEventFilter(&showings_);
        auto *timer = new QTimer(form_.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            // A request of the window runs the event loop, and this timer
            // with it; the buttons ignore clicks until the request ends.
            if (!WSForm || !WSForm->isVisible() || showings_.count <= handled_ ||
                IsRequestInProgressMy())
                return;
            handled_ = showings_.count;
            QApplication::processEvents();
            if (steps_.empty()) {
                timer->stop();
                WSForm->done(kWsExit);
                return;
            }
            auto step = std::move(steps_.front());
            steps_.pop_front();
            step();
        });
        timer->start();
    }
    // Marks the records in the link pane (its table and brief list) and edits them.
    void editLink(const std::vector<int> &mfns) {
        TBooksState &state = form_->State();
        state.Marks[kLinkPane].MarkedMfns.Clear();
        state.Link.BriefMarkedMfns.Clear();
        for (int mfn : mfns) {
            state.Marks[kLinkPane].MarkedMfns.Add(mfn);
            state.Link.BriefMarkedMfns.Add(mfn);
        }
        form_->ToolButtonCorLink->click();
    }
    // Types a title into the title row of the first page.
    static void typeTitle(const QString &text) {
        TMyAdvStringGrid *grid = WSForm->CurrentGrid();
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->Cells(1, r) == QStringLiteral("Заглавие"))
                grid->setCurrentCell(r, 3);
        WSForm->WSVarEdit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(WSForm->WSVarEdit, &press);
        }
    }
    static QString shownMfn() { return WSForm->StatusPanels[1]->text().section(' ', -1); }
    // The value of the title row of the first page.
    static QString shownTitle() {
        TMyAdvStringGrid *grid = WSForm->CurrentGrid();
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->Cells(1, r) == QStringLiteral("Заглавие"))
                return grid->Cells(3, r);
        return {};
    }
    static void goToEmptyMfn() {
        WSForm->EditMfn->clear();
        QTest::keyClick(WSForm->EditMfn, Qt::Key_Return);
    }

    std::unique_ptr<TWorksheetLibraryImpl> library_;
    std::string database_;
    std::deque<std::function<void()>> steps_;
    struct ShowCounter : QObject {
        int count = 0;
        // The editor window is made by the library's first initialisation,
        // so its showings are seen through the application.
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Show && WSForm && watched == WSForm)
                ++count;
            return false;
        }
    };
    ShowCounter showings_;
    int handled_ = 0;
};

} // namespace

TEST_F(EditFromMainWindowTest, ThreeMarkedRecordsMoveSaveAndEndOnAnEmptyMfn) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Первая"), b = storeRecord("Вторая"), c = storeRecord("Третья");
    QStringList captions, mfns;
    bool nextShown = false, prevEnabledFirst = true;
    onShowings({
        [&] {
            captions << WSForm->windowTitle();
            mfns << shownMfn();
            nextShown = WSForm->EntryExitNextToolButton->isVisible();
            prevEnabledFirst = WSForm->EntryExitPrevToolButton->isEnabled();
            WSForm->EntryExitNextToolButton->click();
        },
        [&] {
            mfns << shownMfn();
            typeTitle(QStringLiteral("Исправлено"));
            WSForm->EntrySaveToolButton->click();
        },
        [&] {
            // After a save the editor opens again on the record as stored.
            mfns << shownMfn();
            WSForm->EntryExitPrevToolButton->click();
        },
        [&] {
            mfns << shownMfn();
            goToEmptyMfn();
        },
    });
    editLink({a, b, c});
    EXPECT_EQ(captions.value(0), QStringLiteral("Ввод/Корректировка. Всего записей 3"));
    EXPECT_TRUE(nextShown);
    EXPECT_FALSE(prevEnabledFirst);
    EXPECT_EQ(mfns, (QStringList{QString::number(a), QString::number(b), QString::number(b),
                                 QString::number(a)}));
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(title(b), "Исправлено");
    EXPECT_EQ(title(a), "Первая");
    const TStringList &edited = form_->State().Viewer.EditedRecords;
    ASSERT_EQ(edited.Count(), 1);
    EXPECT_EQ(edited[0], std::to_string(b));
}

TEST_F(EditFromMainWindowTest, OneRecordAndARefusedCheckThatKeepsTheEdits) {
    data_.writeFile(QStringLiteral("databases/KVCAT/DBNFLCK.pft"),
                    QStringLiteral("if v200='ОТКАЗ' then '1Не принято' fi"));
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Одна");
    QString caption, titleAfterRefusal;
    bool nextShown = true;
    onShowings({
        [&] {
            caption = WSForm->windowTitle();
            nextShown = WSForm->EntryExitNextToolButton->isVisible();
            typeTitle(QStringLiteral("ОТКАЗ"));
            WSForm->EntrySaveToolButton->click();
        },
        [&] {
            TMyAdvStringGrid *grid = WSForm->CurrentGrid();
            for (int r = 1; r < grid->RowCount(); ++r)
                if (grid->Cells(1, r) == QStringLiteral("Заглавие"))
                    titleAfterRefusal = grid->Cells(3, r);
            msgbox::setNextAnswer(msgbox::No);
            WSForm->EntryExitToolButton->click();
        },
    });
    editLink({a});
    EXPECT_EQ(caption, QStringLiteral("Ввод/Корректировка"));
    EXPECT_FALSE(nextShown);
    EXPECT_EQ(titleAfterRefusal, QStringLiteral("ОТКАЗ"));
    EXPECT_EQ(title(a), "Одна");
    EXPECT_TRUE(form_->State().Viewer.EditedRecords.IsEmpty());
}

TEST_F(EditFromMainWindowTest, AWriteRefusedForAnOlderVersionKeepsTheEditsInTheWindow) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Исходное");
    // The protocol window is read and closed when it shows.
    TFormLog log;
    FormLog = &log;
    const auto forget = qScopeGuard([] { FormLog = nullptr; });
    QStringList protocols;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&protocols, &log] {
        if (QApplication::activeModalWidget() == &log) {
            protocols << log.LogMemo->toPlainText();
            log.reject();
        }
    });
    closer.start(20);
    QString titleAfterRefusal;
    onShowings({
        [&] {
            typeTitle(QStringLiteral("Моё"));
            // Another change reaches the server while the editor is open.
            TStringList other;
            RequestReadRecord(database_, a, false, other);
            ReplaceFieldValue(other, FindFieldOccurrence(other, 200, 1), "Чужое");
            TStringList answer;
            RequestWriteRecord(database_, false, true, other, answer);
            WSForm->EntrySaveToolButton->click();
        },
        [&] {
            TMyAdvStringGrid *grid = WSForm->CurrentGrid();
            for (int r = 1; r < grid->RowCount(); ++r)
                if (grid->Cells(1, r) == QStringLiteral("Заглавие"))
                    titleAfterRefusal = grid->Cells(3, r);
            msgbox::setNextAnswer(msgbox::No);
            WSForm->EntryExitToolButton->click();
        },
    });
    editLink({a});
    closer.stop();
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(titleAfterRefusal, QStringLiteral("Моё"));
    EXPECT_EQ(title(a), "Чужое");
    EXPECT_TRUE(form_->State().Viewer.EditedRecords.IsEmpty());
    EXPECT_EQ(protocols, QStringList{QStringLiteral(" несовпадение версий записи")});
}

// A record written with the logically-deleted status is named so in the
// protocol, in the protocol's code page like the rest of its text.
TEST_F(EditFromMainWindowTest, AWrittenDeletedRecordIsNamedSoInTheProtocol) {
    start();
    const std::string database = form_->State().CurrentPaneRecord().DbName;
    const int mfn = storeRecordIn(database, "PAZK", "Удаляемая");
    TStringList record;
    ASSERT_EQ(RequestReadRecord(database, mfn, false, record), 1);
    MarkRecordDeleted(record);
    std::string protocol;
    EXPECT_GT(SaveEditedRecords(form_->State(), database, record, protocol), 0);
    EXPECT_EQ(AnsiToWide(protocol), QStringLiteral(" Запись логически удалена. "));
}

TEST_F(EditFromMainWindowTest, ANewRecordFromTheCurrentOneAndARestoredRecord) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Образец");
    const int d = storeRecord("Удалённая");
    TStringList deleted;
    RequestReadRecord(database_, d, false, deleted);
    MarkRecordDeleted(deleted);
    TStringList answer;
    RequestWriteRecord(database_, false, true, deleted, answer);

    // The user's button (16) opens a new record made from the current one; a
    // deleted record's delete button restores it (20), written at once.
    QString copyMfn, copyTitle;
    bool shownDeleted = false;
    onShowings({
        [&] { WSForm->EntryUserToolButton->click(); },
        [&] {
            copyMfn = shownMfn();
            copyTitle = shownTitle();
            WSForm->EditMfn->setText(QString::number(d));
            QTest::keyClick(WSForm->EditMfn, Qt::Key_Return);
        },
        [&] {
            shownDeleted = WsState().RecordState == kRecordDeleted;
            msgbox::setNextAnswer(msgbox::Yes);
            WSForm->EntryDeleteToolButton->click();
        },
    });
    editLink({a});
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(copyMfn, QStringLiteral("0"));
    EXPECT_EQ(copyTitle, QStringLiteral("Образец"));
    EXPECT_TRUE(shownDeleted);
    TStringList restored;
    RequestReadRecord(database_, d, false, restored);
    EXPECT_FALSE(IsRecordDeleted(restored));
    EXPECT_EQ(title(d), "Удалённая");
}

// The first user button (a new record from the current one) and Enter in the
// MFN edit ask first about an edited record; Yes writes it and the command is
// still carried out: the copy of the saved record, the record of the MFN.
TEST_F(EditFromMainWindowTest, YesBeforeTheCopyOrTheJumpSavesAndCarriesItOut) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Образец");
    const int b = storeRecord("Другая");
    QString copyMfn, copyTitle, jumpMfn;
    onShowings({
        [&] {
            typeTitle(QStringLiteral("Исправлено"));
            msgbox::setNextAnswer(msgbox::Yes);
            WSForm->EntryUserToolButton->click();
        },
        [&] {
            copyMfn = shownMfn();
            copyTitle = shownTitle();
            typeTitle(QStringLiteral("Копия"));
            msgbox::setNextAnswer(msgbox::Yes);
            WSForm->EditMfn->setText(QString::number(b));
            QTest::keyClick(WSForm->EditMfn, Qt::Key_Return);
        },
        [&] {
            jumpMfn = shownMfn();
            WSForm->EntryExitToolButton->click();
        },
    });
    editLink({a});
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(title(a), "Исправлено");
    EXPECT_EQ(copyMfn, QStringLiteral("0"));
    EXPECT_EQ(copyTitle, QStringLiteral("Исправлено"));
    // The copy was written as a new record before the jump.
    const TStringList &saved = form_->State().Viewer.EditedRecords;
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved[0], std::to_string(a));
    EXPECT_EQ(title(StrToIntOrZero(saved[1])), "Копия");
    EXPECT_EQ(jumpMfn, QString::number(b));
    EXPECT_EQ(title(b), "Другая");
}

// The editor's tool buttons show their hints as the user reads them, whatever
// earlier editing wrote into the workstation ini.
TEST_F(EditFromMainWindowTest, ToolButtonHintsAreReadable) {
    // One hint as an earlier version wrote it: its UTF-8 bytes in the 8-bit ini.
    data_.setIni(QStringLiteral("WS"), QStringLiteral("SaveHint"),
                 AnsiToWide(std::string("Сохранить")));
    startWithLibrary();
    const int a = storeRecord("Образец");
    const int b = storeRecord("Другая");
    std::map<std::string, QString> hints;
    onShowings({[&] {
        for (QToolButton *button : WSForm->findChildren<QToolButton *>())
            if (button->isVisible() && button->objectName().startsWith(u"Entry"))
                hints[button->objectName().toStdString()] = button->toolTip();
        WSForm->EntryExitToolButton->click();
    }});
    editLink({a, b});
    const std::map<std::string, QString> expected = {
        {"EntrySaveToolButton", QStringLiteral("Сохранить")},
        {"EntryExitToolButton", QStringLiteral("Выход")},
        {"EntryExitNewToolButton", QStringLiteral("Новая")},
        {"EntryExitPrevToolButton", QStringLiteral("К предыдущей записи")},
        {"EntryExitNextToolButton", QStringLiteral("К следующей записи")},
        {"EntryUserToolButton", QStringLiteral("Новая запись из текущей")},
    };
    for (const auto &[name, hint] : expected)
        EXPECT_EQ(hints[name], hint) << name;
}

TEST_F(EditFromMainWindowTest, ANewRecordFromTheCurrentOneCopiesFromTheRecordsOwnDatabase) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    // The link pane lists a record of a further database (mode 1).
    const int mfn = storeRecordIn("VUZ", "DISC", "Из другой базы");
    ASSERT_GT(mfn, 0);
    TBooksState &state = form_->State();
    state.Link.DatabaseList.Clear();
    state.Link.DatabaseList.Append(database_);
    state.Link.DatabaseList.Append("VUZ");
    state.Link.MarkedDatabases.Clear();
    state.Link.MarkedDatabases.Append("VUZ");
    std::string shownTitle, copyTitle, copyDatabase;
    int copyMfn = -1;
    const auto title = [] {
        const int f = FindFieldOccurrence(WsState().Record, 200, 1);
        return f > 0 ? WsState().Record[f + 3] : std::string();
    };
    onShowings({
        [&] {
            shownTitle = title();
            WSForm->EntryUserToolButton->click();
        },
        [&] {
            copyTitle = title();
            copyMfn = GetRecordMfn(WsState().Record);
            copyDatabase = WsState().CurrentDatabase;
            WSForm->EntryExitToolButton->click();
        },
    });
    editLink({mfn});
    EXPECT_EQ(shownTitle, "Из другой базы");
    EXPECT_EQ(copyTitle, "Из другой базы");
    EXPECT_EQ(copyMfn, 0);
    // The copy stays in its record's database, where it would be saved.
    EXPECT_EQ(copyDatabase, "VUZ");
}

// A provision table over several catalogues ([Main] DbNameForKKO) with no
// mark: the edit button opens the current row's record in its row's
// database, not every record of the link query. A database without a
// worksheet of its own (EBS) opens on the free-fields page alone.
TEST_F(EditFromMainWindowTest, AnUnmarkedProvisionTableEditsTheCurrentRowInItsDatabase) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const struct {
        const char *database;
        QString firstTab;
    } cases[] = {{"VUZ", QStringLiteral("Учебный план")},
                 {"EBS", QStringLiteral("Свободные поля")}};
    for (const auto &c : cases) {
        const int mfn = storeRecordIn(c.database, "DISC", "Строка таблицы");
        ASSERT_GT(mfn, 0) << c.database;
        TBooksState &state = form_->State();
        state.Settings.SetText(Key("DbNameForKKO"), database_);
        state.Provision.TableDatabases.Clear();
        state.Provision.TableDatabases.Append(database_);
        state.Provision.TableDatabases.Append(c.database);
        state.Link.Query = TSearchQuery::PrefixFromSettings("T=");
        // The row of the record (column 8: its database's index in the list plus 1).
        TMyAdvStringGrid *table = form_->StrgTabLink;
        form_->StrgLink->hide();
        table->show();
        table->SetColCount(9);
        table->SetRowCount(3);
        table->SetObject(0, 2, mfn);
        table->SetObject(8, 2, 2);
        table->setCurrentCell(2, 1);

        QStringList captions, tabs;
        std::string shownTitle, shownDatabase;
        onShowings({[&] {
            captions << WSForm->windowTitle();
            const int f = FindFieldOccurrence(WsState().Record, 200, 1);
            shownTitle = f > 0 ? WsState().Record[f + 3] : std::string();
            shownDatabase = WsState().CurrentDatabase;
            for (int i = 0; i < WSForm->WSTabSet->count(); ++i)
                tabs << WSForm->WSTabSet->tabText(i);
            WSForm->EntryExitToolButton->click();
        }});
        editLink({});
        EXPECT_EQ(captions, QStringList{QStringLiteral("Ввод/Корректировка")}) << c.database;
        EXPECT_EQ(shownTitle, "Строка таблицы") << c.database;
        EXPECT_EQ(shownDatabase, c.database);
        ASSERT_FALSE(tabs.isEmpty()) << c.database;
        EXPECT_EQ(tabs.first(), c.firstTab) << c.database;
        EXPECT_EQ(tabs.size() == 1, c.firstTab == QStringLiteral("Свободные поля")) << c.database;
    }
}

// Select all over a computed provision table (its button down) marks none of
// its rows: the edit button pages through every record the table shows, each
// once and in its row's database; a table without records takes the link
// query; with neither, no editor opens (never on a new empty record).
TEST_F(EditFromMainWindowTest, SelectAllOverAProvisionTableEditsEveryRecordItShows) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Первая строка");
    const int third = storeRecord("Третья строка");
    const int b = storeRecordIn("VUZ", "DISC", "Из другой базы");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    TBooksState &state = form_->State();
    const TSearchQuery linkQuery = TSearchQuery::PrefixFromSettings("T=");
    TStringList hits;
    RequestSearch(database_, linkQuery, 0, 0, {}, hits);
    ASSERT_GE(hits.Count(), 2);
    const int linkHits = StrToIntOrZero(hits[1]);
    ASSERT_GE(linkHits, 2);

    // Each showing notes its record and goes on to the next one while there
    // is one, three at most.
    struct Shown {
        QString caption;
        std::string title, database;
        int mfn = -1;
    };
    std::vector<Shown> shown;
    onShowings(std::deque<std::function<void()>>(40, [&] {
        const int f = FindFieldOccurrence(WsState().Record, 200, 1);
        shown.push_back({WSForm->windowTitle(), f > 0 ? WsState().Record[f + 3] : std::string(),
                         WsState().CurrentDatabase, GetRecordMfn(WsState().Record)});
        if (shown.size() < 3 && WSForm->EntryExitNextToolButton->isVisible() &&
            WSForm->EntryExitNextToolButton->isEnabled())
            WSForm->EntryExitNextToolButton->click();
        else
            WSForm->EntryExitToolButton->click();
    }));

    struct Row {
        int mfn;
        int database; // column 8: the index in the table's database list plus 1
        const char *mark;
    };
    const QString count = QStringLiteral("Ввод/Корректировка. Всего записей %1");
    const struct {
        const char *name;
        bool severalCatalogues; // [Main] DbNameForKKO set
        std::vector<Row> rows;
        bool linkQuery;
        std::vector<std::pair<int, std::string>> records; // empty: the link query's
        int showings;
        int total; // in the caption
    } cases[] = {
        // A record on two rows (two half-years), a total row and a separator.
        {"several catalogues",
         true,
         {{a, 1, ""}, {b, 2, ""}, {b, 2, ""}, {0, 0, "2"}, {0, 0, "3"}},
         true,
         {{a, "KVCAT"}, {b, "VUZ"}},
         2,
         2},
        {"the link database",
         false,
         {{a, 0, ""}, {a, 0, ""}, {third, 0, ""}, {0, 0, "2"}},
         true,
         {{a, "KVCAT"}, {third, "KVCAT"}},
         2,
         2},
        {"no record rows", false, {{0, 0, "2"}}, true, {}, 3, linkHits},
        {"nothing at all", true, {{0, 0, "2"}}, false, {}, 0, 0},
    };
    for (const auto &c : cases) {
        shown.clear();
        state.Settings.SetText(Key("DbNameForKKO"), c.severalCatalogues ? database_ : "");
        state.Provision.TableDatabases.Clear();
        state.Provision.TableDatabases.Append(database_);
        state.Provision.TableDatabases.Append("VUZ");
        state.Link.Query = c.linkQuery ? linkQuery : TSearchQuery();
        TMyAdvStringGrid *table = form_->StrgTabLink;
        form_->StrgLink->hide();
        table->show();
        table->SetColCount(9);
        table->SetRowCount(static_cast<int>(c.rows.size()) + 1);
        for (int r = 1; r <= static_cast<int>(c.rows.size()); ++r) {
            const Row &row = c.rows[static_cast<std::size_t>(r - 1)];
            table->SetCellText(0, r, QString::fromLatin1(row.mark));
            table->SetObject(0, r, row.mfn);
            table->SetObject(8, r, row.database);
        }
        table->setCurrentCell(1, 1);
        form_->ToolButtonKum->show();
        form_->ToolButtonKum->setChecked(true);
        form_->BitBtnSelLinkClick();
        ASSERT_EQ(state.Marks[kLinkPane].AllMarked, 1) << c.name;
        form_->ToolButtonCorLink->click();

        ASSERT_EQ(static_cast<int>(shown.size()), c.showings) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].caption, count.arg(c.total)) << c.name;
            EXPECT_GT(shown[i].mfn, 0) << c.name << " " << i;
            if (!c.records.empty()) {
                EXPECT_EQ(shown[i].mfn, c.records[i].first) << c.name << " " << i;
                EXPECT_EQ(shown[i].database, c.records[i].second) << c.name << " " << i;
            }
        }
        // Nothing was written: no showing saved a record.
        EXPECT_EQ(state.Viewer.EditedRecords.Count(), 0) << c.name;
    }
}

// A record the one-page dialog changed (the pane's flag) counts as changed in
// the editor: leaving asks, and saves; the library's changed flag is then the
// pane's cleared one again, not the flag the last showing began with.
TEST_F(EditFromMainWindowTest, SavedOnLeavingTheLibraryFlagIsThePanesAgain) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    const int a = storeRecord("Флаг");
    // What the one-page dialog does when its value changes.
    TEntryContext &pane = form_->State().Pane(kLinkPane);
    pane.Flags[TEntryContext::kEditorChangedFlag] = 1;
    onShowings({[] {
        msgbox::setNextAnswer(msgbox::Yes);
        WSForm->EntryExitToolButton->click();
    }});
    editLink({a});
    EXPECT_TRUE(steps_.empty());
    const TStringList &edited = form_->State().Viewer.EditedRecords;
    ASSERT_EQ(edited.Count(), 1);
    EXPECT_EQ(edited[0], std::to_string(a));
    EXPECT_EQ(pane.Flags[TEntryContext::kEditorChangedFlag], 0);
    EXPECT_EQ(WsState().InitiallyChanged, 0);
}

// A record of the left table saved in the editor shows its texts as stored:
// the table is read again, on the same row.
TEST_F(EditFromMainWindowTest, TheLeftTableShowsTheSavedRecordAgain) {
    data_.writeFile("databases/VUZ/ViewTab.wss", "2\nA\nДисциплина\n0\n\n0\n\n\n\nv3^A\nv3^A\n"
                                                 "B\nЦикл\n0\n\n0\n\n\n\nv4\nv4\n");
    data_.setIni("SearchKO", "ItemTab0", "ViewTab");
    startWithLibrary();
    TMyAdvStringGrid *table = form_->StrgTab;
    ASSERT_TRUE(table->isVisible());
    const int row = 2;
    const int mfn = table->Objects(0, row);
    ASSERT_GT(mfn, 0);
    table->FocusCell(1, row);
    // The cycle changes on the server behind the table's back.
    TStringList record;
    RequestReadRecord("VUZ", mfn, false, record);
    const int cycle = FindFieldOccurrence(record, 4, 1);
    ASSERT_GT(cycle, 0);
    SetFieldValue(record, cycle, "Б9.Т");
    TStringList answer;
    RequestWriteRecord("VUZ", false, true, record, answer);
    ASSERT_NE(table->Cells(2, row), QStringLiteral("Б9.Т"));

    // Saved as it is: the pane's changed flag lets the editor save it.
    form_->State().Pane(kLeftPane).Flags[TEntryContext::kEditorChangedFlag] = 1;
    onShowings({[] { WSForm->EntrySaveToolButton->click(); }});
    form_->ToolButtonCorLeft->click();
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(form_->State().GridCode, 1);
    EXPECT_EQ(table->Row(), row);
    EXPECT_EQ(table->Objects(0, row), mfn);
    EXPECT_EQ(table->Cells(2, row), QStringLiteral("Б9.Т"));
}

// The delete and clear buttons follow the switches of each database kind,
// also after an edit in another kind; the editor's window size goes back to
// the server at exit.
TEST_F(EditFromMainWindowTest, EachDatabaseKindKeepsItsButtonsAndTheEditorsSizeIsKept) {
    startWithLibrary();
    ASSERT_EQ(database_, "KVCAT");
    ASSERT_EQ(form_->State().Pane(kLeftPane).DbName, "VUZ");
    const int a = storeRecord("Каталог");
    std::vector<bool> deleteShown, clearShown;
    const auto look = [&] {
        deleteShown.push_back(WSForm->EntryDeleteToolButton->isVisibleTo(WSForm));
        clearShown.push_back(WSForm->EntryClearToolButton->isVisibleTo(WSForm));
    };
    onShowings({[&] {
        look();
        WSForm->resize(930, 640);
        WSForm->EntryExitToolButton->click();
    }});
    editLink({a});
    EXPECT_TRUE(steps_.empty());
    onShowings({[&] {
        look();
        WSForm->EntryExitToolButton->click();
    }});
    form_->ToolButtonCorLeft->click();
    EXPECT_TRUE(steps_.empty());
    // A catalogue has neither; the university database has both.
    EXPECT_EQ(deleteShown, (std::vector<bool>{false, true}));
    EXPECT_EQ(clearShown, (std::vector<bool>{false, true}));
    const TWorkstationSettings &s = form_->State().Settings;
    EXPECT_EQ(s.Int(Key("WSFormWidth")), WSForm->width());
    EXPECT_EQ(s.Int(Key("WSFormHeight")), WSForm->height());
    EXPECT_NE(s.Int(Key("WSFormWidth")), 700);
}
