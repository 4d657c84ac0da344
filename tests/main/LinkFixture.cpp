/*
 * Fixture member definitions that reset shared state around each test, build the workstation
 * settings, start the server and open both panes. SetUp and TearDown clear message boxes, the
 * server file cache, the workstation settings and the formatter, so no test sees another's state.
 * Calls to setting() only edit the in-memory ini list, which start() copies into the workstation
 * settings, so they must come before start(). The log helpers read the running server's log text.
 */
#include "LinkFixture.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "format/FormatBackends.h"
#include "format/Formatter.h"
#include "main/PaneChoice.h"
#include "main/PaneDatabase.h"
#include "server/Login.h"
#include "server/ServerFiles.h"

void LinkTest::SetUp() {
    msgbox::resetForTest();
    TWaitForm::setProgramTerminator([] {});
    ClearServerFileCache();
}

void LinkTest::TearDown() {
    // The global WaitForm pointer is cleared before the owned form is destroyed, so it never
    // points at a freed form.
    WaitForm = nullptr;
    waitForm_.reset();
    ClearServerFileCache();
    WorkstationIni().SetStrings({});
    ResetFormatter();
    msgbox::resetForTest();
}

void LinkTest::setting(const std::string &section, const std::string &key,
                       const std::string &value) {
    // Example: on an empty list, ("MAIN", "Scalable", "0") appends "[MAIN]" and "Scalable=0"; a
    // later ("MAIN", "X", "1") inserts "X=1" right after "[MAIN]".
    const std::string header = '[' + section + ']';
    const std::string line = key + '=' + Utf8ToAnsiText(value);
    int at = ini_.IndexOf(header);
    if (at < 0) {
        ini_.Append(header);
        ini_.Append(line);
        return;
    }
    // The scan stops at the next line beginning with '[', so only keys of this section are
    // replaced.
    for (int i = at + 1; i < ini_.Count() && ini_[i].rfind('[', 0) != 0; ++i)
        if (ini_.Name(i) == key) {
            ini_.Put(i, line);
            return;
        }
    ini_.Insert(at + 1, line);
}

void LinkTest::start(const std::string &leftDb, const std::string &linkDb) {
    server_ = std::make_unique<TestServerProcess>(data_.path());
    ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
    waitForm_ = std::make_unique<TWaitForm>();
    WaitForm = waitForm_.get();
    TStringList answer;
    ASSERT_EQ(ConnectToServer("127.0.0.1", server_->portText(), "K", "LIBRARIAN", "lib", answer),
              1);
    ASSERT_EQ(answer[0], "0");
    WorkstationIni().SetStrings(ini_);
    state_.Settings.Read(WorkstationIni());
    InitFormatter(&WorkstationIni(), state_.UpperCaseTable);
    UseServerForFormats();
    state_.HalfYearCode = "0";
    state_.DatabaseList.Append(leftDb);
    state_.DatabaseList.Append(linkDb);
    // CurrentPane is set before each OpenPaneDatabase call, and start() leaves the left pane
    // current.
    state_.CurrentPane = kLeftPane;
    OpenPaneDatabase(state_, leftDb);
    state_.CurrentPane = kLinkPane;
    OpenPaneDatabase(state_, linkDb);
    state_.Link.Database = linkDb;
    CopySearchItemLists(state_.Settings, DatabaseKind(state_.Settings, leftDb),
                        DatabaseKind(state_.Settings, linkDb), state_.Views.Items);
    state_.CurrentPane = kLeftPane;
}

void LinkTest::loadLinkTable(const std::string &worksheet) {
    TStringList lines;
    GetServerTextFile("10", state_.Link.Database, WorksheetFileName(worksheet), lines);
    state_.Views.LinkColumns = ReadTableWorksheet(lines);
    state_.Views.LinkRowFormat = TableRowFormat(state_.Views.LinkColumns);
    state_.Views.LinkTableWorksheet = TableWorksheetName(worksheet);
}

QStringList LinkTest::logged(const QString &command) const {
    QStringList found;
    const QString prefix = command + QLatin1Char(' ');
    for (const QString &line : server_->logText().split(u'\n')) {
        // The first space-separated field is dropped and the text from " client=" on is cut, so "t
        // C KVCAT 5 client=1" gives "KVCAT 5".
        const QString rest = line.section(u' ', 1);
        if (rest.startsWith(prefix))
            found.append(rest.section(QStringLiteral(" client="), 0, 0).mid(prefix.size()));
    }
    return found;
}

int LinkTest::requestsSoFar() const {
    // Counts every line of the whole log that holds " client=".
    int n = 0;
    for (const QString &line : server_->logText().split(u'\n'))
        if (line.contains(QStringLiteral(" client=")))
            ++n;
    return n;
}

void LinkTest::refillFor(const QString &term) {
    left_.SetCell(2, 1, term);
    left_.SetRow(1);
    FillLinkPane(state_, view_, left_, false, 1, nullptr, state_.Link.Database, 0);
}
