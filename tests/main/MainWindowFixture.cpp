/*
 * Builds the main-window fixture against a test server. SampleDataCopy copies the sample data into
 * a temporary folder and lets a test edit its ini and files before the server starts. SetUp makes
 * a temporary home the current folder and writes the message file there. start launches the
 * server, writes the client ini into that home, creates the wait, connect and main forms, and
 * waits for the start-up to finish. TearDown destroys the forms, clears their global pointers and
 * resets the shared configuration.
 */
#include "MainWindowFixture.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "controls/MyAdvStringGrid.h"
#include "controls/WindowHelpers.h"
#include "format/Formatter.h"
#include "server/ServerFiles.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <fstream>

namespace {

// Rebuilds each file's subfolders under `to` and makes every copy owner-writable, so setIni and
// writeFile can overwrite copies of read-only sources.
void copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The target keeps the path below `from`: with from ".../data", the file
        // ".../data/server/ini/default.ini" becomes to + "/server/ini/default.ini".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
}

} // namespace

SampleDataCopy::SampleDataCopy() {
    copyTree(QStringLiteral(KV_SOURCE_DIR "/testserver/data"), path());
    // Without the marker the server works on this folder itself.
    QFile::remove(path() + QStringLiteral("/BUNDLED-SAMPLE"));
}

// Rewrites the whole file line by line. The last header that matches case-insensitively wins. Its
// body runs to the next line starting with '['. The first key matching before '=' is dropped, and
// the new pair goes at the body's end. Example: "[MAIN]", "Scalable=1", "[SearchKO]" with ("MAIN",
// "Scalable", "0") becomes "[MAIN]", "Scalable=0", "[SearchKO]".
void SampleDataCopy::setIni(const QString &section, const QString &key, const QString &value) {
    const QString file = path() + QStringLiteral("/server/ini/default.ini");
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
    in.close();
    // The trailing newline leaves an empty last element. Dropping it keeps an appended header from
    // following a blank line, and the write adds one newline back.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].compare(header, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0) {
        lines.append(header);
        at = static_cast<int>(lines.size()) - 1;
    }
    int end = at + 1;
    while (end < lines.size() && !lines[end].startsWith(u'['))
        ++end;
    for (int i = at + 1; i < end; ++i)
        if (lines[i].section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            // Keeps `end` on the body's end after the removal, so the new pair is inserted inside
            // the section.
            --end;
            break;
        }
    if (!value.isEmpty())
        lines.insert(end, key + QLatin1Char('=') + value);
    writeFile(QStringLiteral("server/ini/default.ini"), lines.join(u'\n') + u'\n');
}

// Creates any missing parent folders and replaces the file's whole content.
void SampleDataCopy::writeFile(const QString &relativePath, const QString &text) {
    QFile out(path() + QLatin1Char('/') + relativePath);
    QDir().mkpath(QFileInfo(out).path());
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(text.toUtf8());
}

void writeMessageFile(const QString &folder) {
    QFile in(QStringLiteral(KV_SOURCE_DIR "/testserver/data/system/KVORNMSG.TXT"));
    in.open(QIODevice::ReadOnly);
    // Converts the sample's UTF-8 text with Utf8ToAnsiText. The binary stream writes the resulting
    // bytes unchanged.
    const std::string text = Utf8ToAnsiText(in.readAll().toStdString());
    std::ofstream((folder + QStringLiteral("/KVORNMSG.TXT")).toStdString(), std::ios::binary)
        << text;
}

// The terminator is replaced with an empty function, and the old current folder is saved for
// TearDown. The home folder becomes current because start writes ckvornk.ini there.
void MainWindowTest::SetUp() {
    msgbox::resetForTest();
    TWaitForm::setProgramTerminator([] {});
    ClearServerFileCache();
    previousFolder_ = QDir::currentPath();
    QDir::setCurrent(home_.path());
    writeMessageFile(home_.path());
}

// The main form is destroyed first, before the splash it was given. Each global pointer is cleared
// right after its object goes.
void MainWindowTest::TearDown() {
    form_.reset();
    FormBooks = nullptr;
    splash_.reset();
    connectForm_.reset();
    ConnectForm = nullptr;
    waitForm_.reset();
    WaitForm = nullptr;
    QDir::setCurrent(previousFolder_);
    resetClientConfigurationForTest();
    resetMessageTableForTest();
    resetInterfaceFontForTest();
    ClearServerFileCache();
    ResetFormatter();
    msgbox::resetForTest();
}

// A failed ASSERT here returns from start only. Without typedLogin_, the CONTEXT section supplies
// the login, so the login dialog need not wait for the user.
void MainWindowTest::start() {
    server_ = std::make_unique<TestServerProcess>(data_.path());
    ASSERT_TRUE(server_->running()) << server_->problem().toStdString();
    std::ofstream(home_.filePath("ckvornk.ini").toStdString(), std::ios::binary)
        << "[Main]\r\nServerIP=127.0.0.1\r\nServerPort=" << server_->portText()
        << "\r\nUserName=LIBRARIAN\r\n"
        << (typedLogin_ ? ""
                        : "[CONTEXT]\r\nACTION=1\r\nUSERNAME=LIBRARIAN\r\nUserPassword=lib\r\n")
        << "[MAIN]\r\nSHOW_WAITING_IN_SECOND=5\r\nCLIENT_TIME_LIVE=2\r\n";
    // With the splash, the client ini is read by the splash form; otherwise the configuration is
    // initialised directly.
    if (withSplash_) {
        // The splash form reads the client ini, as the program's does.
        splash_ = std::make_unique<TLabelForm>(QStringList{});
        splash_->show();
    } else {
        InitClientConfiguration({});
    }
    waitForm_ = std::make_unique<TWaitForm>();
    WaitForm = waitForm_.get();
    connectForm_ = std::make_unique<TConnectForm>();
    ConnectForm = connectForm_.get();
    form_ = std::make_unique<TFormBooks>(splash_.get());
    FormBooks = form_.get();
    bool finished = false;
    QObject::connect(form_.get(), &TFormBooks::startupFinished, [&finished] { finished = true; });
    form_->show();
    // qWaitFor runs the event loop until startupFinished fires or 30 seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 30000));
}

// The refill counts as ended once TimerScroll is no longer active.
bool MainWindowTest::linkRefillEnded(int timeoutMs) const {
    return QTest::qWaitFor([this] { return !form_->TimerScroll->isActive(); }, timeoutMs);
}

void MainWindowTest::useContingentLinkTable(const QString &condition) {
    // A worksheet with one column titled "Контингент", with the given condition and field v68.
    data_.writeFile("databases/VUZ/Cont.wss",
                    "1\nA\nКонтингент\n0\n\n0\n\n\n\n" + condition + "\nv68\n");
    data_.setIni("SearchKO", "ItemSecTab0", "Cont");
    data_.setIni("MAIN", "NameLinkStart", "VUZ");
    data_.setIni("MAIN", "Scalable", "0");
}

const QStringList MainWindowTest::kTwoLinkColumnTitles{QStringLiteral("Факультет"),
                                                       QStringLiteral("Семестр")};

void MainWindowTest::useTwoColumnLinkTable() {
    data_.writeFile("databases/VUZ/Cont2.wss", "2\nA\nФакультет\n0\n\n0\n\n\n\nv68^A<>''\nv68^A\n"
                                               "F\nСеместр\n0\n\n0\n\n\n\n\nv68^F\n");
    data_.setIni("SearchKO", "ItemSecTab0", "Cont2");
    data_.setIni("MAIN", "NameLinkStart", "VUZ");
    data_.setIni("MAIN", "Scalable", "0");
}

void MainWindowTest::showTerms(const QStringList &terms) {
    TMyAdvStringGrid *grid = form_->StrG1;
    // Detaching the selection while filling keeps the cell writes from scheduling a link refill.
    // Row 0 is the title row, so the terms go into column 2 from row 1.
    form_->LinkSelectionAttached = false;
    grid->SetRowCount(static_cast<int>(terms.size()) + 1);
    for (int i = 0; i < terms.size(); ++i)
        grid->SetCellText(2, i + 1, terms[i]);
    form_->LinkSelectionAttached = true;
}

void MainWindowTest::onNextDialog(std::function<void(QWidget *)> action) {
    // A 10 ms polling timer parented to the form. It acts once a modal widget is active and no
    // request is in progress, then stops and deletes itself, so the action runs once.
    auto *timer = new QTimer(form_.get());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // A request's own wait runs the event loop (and this timer): the
        // dialog is the next one shown once no request runs.
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || IsRequestInProgressMy())
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

TAnotherRequestRun
MainWindowTest::runWhileAnotherRequestWaits(int afterMs, const std::function<void()> &action) {
    // The other window's request waits 300 ms, and the request window is pointed back at this
    // server's port. Answer 1 is expected.
    const TAnotherRequestRun run =
        RunWhileAnotherRequestWaits(300, afterMs, action, server_->portText());
    EXPECT_EQ(run.answer, 1);
    return run;
}

// For a log line "<time> K VUZ |x client=3", rest is "K VUZ |x client=3" and the entry kept is "K
// VUZ |x".
QStringList MainWindowTest::loggedRequests(const QString &command) const {
    QStringList found;
    const QString prefix = command + QLatin1Char(' ');
    for (const QString &line : server_->logText().split(u'\n')) {
        // "<time> <command> <parameters> client=..."
        const QString rest = line.section(u' ', 1);
        if (rest.startsWith(prefix))
            found.append(rest.section(QStringLiteral(" client="), 0, 0));
    }
    return found;
}

// Row 0's texts from fromColumn to the last column. The list is empty when fromColumn is not below
// ColCount.
QStringList TitleRow(const TMyAdvStringGrid *grid, int fromColumn) {
    QStringList titles;
    for (int c = fromColumn; c < grid->ColCount(); ++c)
        titles << grid->Cells(c, 0);
    return titles;
}
