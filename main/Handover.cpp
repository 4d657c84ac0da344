/*
 * Hands the chosen records of the current pane to the cataloguer program and takes its return. Run
 * writes an owner-only parameter ini in the private folder and records the handed type and MFNs
 * and the next MFN. It opens the main window's socket, then posts a message to a running
 * cataloguer or starts one and watches its process. KvornMessage takes the return: it blanks the
 * ini's passwords and uses the next MFN again to find records the cataloguer added. It may then
 * run the link command, reopen the pane's database and refresh. state_.Handover.Pending is set
 * only after a successful post or start and cleared by the return.
 */
#include "main/Handover.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "format/ExecProgram.h"
#include "main/BooksState.h"
#include "main/ChosenRecords.h"
#include "main/PaneDatabase.h"
#include "server/Commands.h"
#include "server/WaitForm.h"
#include "services/SearchHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <csignal>

namespace {

bool handoverRequestRunning() {
    // With no WaitForm there is no request running.
    return WaitForm && WaitForm->RequestRunning();
}

// The last part of a file name written with either separator.
std::string lastNamePart(const std::string &name) {
    // Both separators are searched, so "C:\\dir\\a.ini" and "dir/a.ini" both give "a.ini".
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The next MFN from command "O", or -1 when the request gave none.
int askNextMfn(const std::string &database) {
    TStringList answer;
    RequestMaxMfn(database, answer);
    // An empty or non-numeric answer gives -1, and callers then keep the value they had.
    if (answer.IsEmpty())
        return -1;
    bool ok = false;
    const int next = QString::fromStdString(answer[0]).toInt(&ok);
    return ok ? next : -1;
}

// How soon a return that met a running request is taken again.
constexpr int kReturnRetryMs = 50;
// How often a started cataloguer is looked for while the window waits.
constexpr int kProgramWatchMs = 500;

// Whether the process has ended: gone, or a zombie that nobody has reaped yet.
bool processEnded(qint64 pid) {
    // Signal 0 only tests existence; ESRCH means gone, and any other failure, such as no
    // permission, counts as still running.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the ") " that closes the command name; the last ')' is taken
    // because the name may itself hold one. Example: "12 (a) b) Z" gives Z.
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// The key lists per ini kind that BlankParameterIniPasswords blanks; the spelling of the key
// differs between kinds.
const char *const kCataloguerPasswordKeys[] = {"Userpassword"};
const char *const kBatchPasswordKeys[] = {"UserPassword", "MAILPASSWORD"};

} // namespace

QString PrepareParameterIni(TBooksState &state, const std::string &settingName,
                            THandoverIniKind kind) {
    // Only the last name part is kept and "." or ".." is refused, so the file always lands
    // directly in the private folder.
    const std::string name = lastNamePart(settingName);
    const QString folder = PrivateRuntimeFolder();
    QString path;
    if (!folder.isEmpty() && !name.empty() && name != "." && name != "..")
        path = QDir(folder).filePath(AnsiToWide(name));
    // With no path or no owner-only file the user gets a warning and an empty path, and Run stops
    // there.
    if (path.isEmpty() || !MakeOwnerOnlyFile(path)) {
        msgbox::show({MessageCaption(140),
                      QStringLiteral("Файл параметров ") + AnsiToWide(settingName) +
                          QStringLiteral(" нельзя записать в личную папку пользователя"),
                      msgbox::Warning, msgbox::Ok, msgbox::Ok});
        return {};
    }
    TStringList &written = state.Handover.WrittenInis;
    const std::string key = path.toStdString();
    // Each path is remembered once, with its kind as the object, so BlankHandoverPasswords knows
    // which keys to blank.
    if (written.IndexOf(key) < 0)
        written.AddObject(key, kind);
    return path;
}

void BlankParameterIniPasswords(const QString &path, THandoverIniKind kind) {
    if (!QFileInfo::exists(path))
        return;
    TIniFile ini(path.toStdString());
    const char *const section = kind == kCataloguerIni ? "CONTEXT" : "Main";
    const auto blank = [&](const char *key) {
        // Only a non-empty value is rewritten, so a missing key is never created.
        if (!ini.ReadString(section, key, "").empty())
            ini.WriteString(section, key, "");
    };
    if (kind == kCataloguerIni)
        for (const char *key : kCataloguerPasswordKeys)
            blank(key);
    else
        for (const char *key : kBatchPasswordKeys)
            blank(key);
}

void BlankHandoverPasswords(const TBooksState &state) {
    for (const auto &ini : state.Handover.WrittenInis)
        BlankParameterIniPasswords(QString::fromStdString(ini.text),
                                   static_cast<THandoverIniKind>(ini.object));
}

void WriteCataloguerKeys(TIniFile &ini, const TBooksState &state, const TChosenRecords &chosen,
                         const std::string &userName, const std::string &password,
                         qint64 returnHandle, bool starting) {
    const bool withQuery = !chosen.Query.IsEmpty();
    ini.WriteString("CONTEXT", "DBN",
                    state.Panes[static_cast<std::size_t>(state.CurrentPane)].DbName);
    // With a query no MFN keys are written. Example: Mfns {17, 42} give mfn0=17, mfn1=42, empty
    // FROM0 and FROM1, CurFrom 1, CurMfn 17, Marked 2 and CONTEXT 0.
    if (!withQuery && !chosen.Mfns.empty()) {
        ini.WriteInteger("CONTEXT", "CurFrom", 1);
        for (std::size_t i = 0; i < chosen.Mfns.size(); ++i) {
            ini.WriteInteger("CONTEXT", "mfn" + std::to_string(i), chosen.Mfns[i]);
            ini.WriteString("CONTEXT", "FROM" + std::to_string(i), "");
        }
    }
    const bool withMfns = !withQuery && !chosen.Mfns.empty();
    ini.WriteInteger("CONTEXT", "CurMfn", withMfns ? chosen.Mfns.front() : 0);
    ini.WriteInteger("CONTEXT", "Marked", withMfns ? static_cast<int>(chosen.Mfns.size()) : 0);
    ini.WriteInteger("CONTEXT", "CONTEXT", withQuery ? 1 : 0);
    ini.WriteString("CONTEXT", "query", chosen.Query.Text());
    // The query text is written under "QUERYTEXT" only for a started program, and under
    // "queryTEXT" for a running one.
    ini.WriteString("CONTEXT", starting ? "QUERYTEXT" : "queryTEXT", chosen.Query.Text());
    ini.WriteString("CONTEXT", "ReturnHandle", std::to_string(returnHandle));
    ini.WriteString("MAIN", "APPLIDENT", "K");
    ini.WriteString("CONTEXT", "USERNAME", userName);
    ini.WriteString("CONTEXT", "Userpassword", password);
    ini.WriteInteger("CONTEXT", "SetPrivate", 0);
    ini.WriteInteger("CONTEXT", "WS", 0);
}

bool IsLinkRecordType(const TStringList &linkMenu, const std::string &type, bool withExplanation) {
    for (int i = 0; i < linkMenu.Count(); i += 2)
        if (compareTextCp1251(linkMenu[i], type) == 0 &&
            (!withExplanation || i + 1 < linkMenu.Count()))
            return true;
    return false;
}

TCataloguerHandover::TCataloguerHandover(TBooksState &state, THandoverHost &host, QObject *parent)
    : QObject(parent), state_(state), host_(host) {}

// The workstation ends: the password keys of its parameter inis are blanked.
TCataloguerHandover::~TCataloguerHandover() {
    BlankHandoverPasswords(state_);
}

qint64 TCataloguerHandover::ReturnHandle() {
    // The process id serves as the handle, in the ini and in the socket name that listen uses.
    return QCoreApplication::applicationPid();
}

QString TCataloguerHandover::WindowSocket() const {
    return window_ ? window_->SocketName() : QString();
}

bool TCataloguerHandover::listen() {
    // An already listening window is reused; otherwise a new one replaces it and is connected
    // before it listens.
    if (window_ && window_->Listening())
        return true;
    window_ = std::make_unique<TMessageWindow>();
    connect(window_.get(), &TMessageWindow::messageReceived, this,
            &TCataloguerHandover::KvornMessage);
    return window_->Listen(WindowSocketName(QString::fromLatin1(kMainWindowClass), ReturnHandle()));
}

// The type of the first record handed over, and the MFNs handed over.
void TCataloguerHandover::readHandedRecords(const TChosenRecords &chosen) {
    THandoverState &handover = state_.Handover;
    const std::string &database = state_.CurrentPaneRecord().DbName;
    TStringList answer;
    if (!chosen.Query.IsEmpty()) {
        RequestSearch(database, chosen.Query, 1, 1, "v920", answer);
        if (answer.Count() > 2 && answer[0] == "0")
            handover.RecordType = answer[2];
        TStringList hits;
        if (SearchAllPortions(database, chosen.Query, 0, 1, "MFN", hits) > 0)
            for (int i = 2; i < hits.Count(); ++i)
                handover.Mfns.Append(std::to_string(hits.Objects(i)));
    } else if (!chosen.Mfns.empty()) {
        RequestFormatRecord(database, chosen.Mfns.front(), "v920", answer);
        if (answer.Count() > 1 && answer[0] == "0")
            handover.RecordType = answer[1];
        handover.Mfns = MfnLines(chosen.Mfns);
    }
}

void TCataloguerHandover::Run(const TChosenRecords &chosen) {
    if (handoverRequestRunning())
        return;
    // The current pane becomes the active one before any request, since the ini and the requests
    // use the current pane's database.
    state_.CurrentPane = state_.ActivePane;
    THandoverState &handover = state_.Handover;
    // The last hand-over's type and MFNs are cleared; NextMfnAtHandover changes only when the
    // request answers, so a failed one leaves the earlier value.
    handover.RecordType.clear();
    handover.Mfns.Clear();
    state_.Views.RecordSourceKind = chosen.SourceKind;
    const QString iniPath =
        PrepareParameterIni(state_, state_.Settings.Text(Key("Forckvornini")), kCataloguerIni);
    if (iniPath.isEmpty())
        return;
    iniPath_ = iniPath;
    readHandedRecords(chosen);
    const int next = askNextMfn(state_.CurrentPaneRecord().DbName);
    if (next >= 0)
        handover.NextMfnAtHandover = next;

    // The return comes to the main window's own socket.
    if (!listen()) {
        msgbox::show({MessageCaption(140, false),
                      QStringLiteral("Нельзя открыть канал для возврата из Каталогизатора"),
                      msgbox::Warning, msgbox::Ok, msgbox::Ok});
        return;
    }
    const QString cataloguer = WindowSocketName(QString::fromLatin1(kCataloguerWindowClass));
    // A listening cataloguer gets a message; otherwise one is started, and running also picks the
    // query key's name.
    const bool running = WindowListens(cataloguer);

    TStringList lines;
    // The file's existing text is loaded first, so keys not written here stay as they were.
    lines.LoadFromFile(iniPath.toStdString());
    TIniFile ini;
    ini.SetStrings(lines);
    WriteCataloguerKeys(ini, state_, chosen, host_.LoginUserName(), host_.LoginPassword(),
                        ReturnHandle(), !running);
    ini.GetStrings(lines);
    if (!lines.SaveToFile(iniPath.toStdString())) {
        msgbox::error(MessageCaption(140), FileNotWrittenText(iniPath));
        return;
    }

    // When posting fails, the code falls through and starts a new cataloguer.
    if (running && PostWindowMessage(cataloguer, {kKvornMessage, 1, ReturnHandle(),
                                                  QFile::encodeName(iniPath)})) {
        handover.Pending = true;
        return;
    }
    const QString start = QString::fromStdString(StartFolder());
    const qint64 pid =
        ExecProgram(start + QString::fromLatin1(kCataloguerProgram), {iniPath}, start, 5, 0);
    if (pid < 0) {
        msgbox::show({MessageCaption(140, false),
                      QStringLiteral("Неудача при запуске модуля Каталогизатора!"), msgbox::Warning,
                      msgbox::Ok, msgbox::Ok});
        return;
    }
    // The window waits from here; with a pid of 0 no watch starts, and only the return ends the
    // wait.
    handover.Pending = true;
    host_.BeginWaiting();
    programPid_ = pid;
    programGoneTicks_ = 0;
    // The timer is made once and reused by later hand-overs.
    if (!programWatch_) {
        programWatch_ = new QTimer(this);
        programWatch_->setInterval(kProgramWatchMs);
        connect(programWatch_, &QTimer::timeout, this, &TCataloguerHandover::watchProgram);
    }
    if (pid > 0)
        programWatch_->start();
}

void TCataloguerHandover::watchProgram() {
    // The return cleared Pending, so watching ends.
    if (!state_.Handover.Pending) {
        programWatch_->stop();
        return;
    }
    if (!processEnded(programPid_)) {
        // A live process resets the count of ticks seen since it ended.
        programGoneTicks_ = 0;
        return;
    }
    // A return posted just before the end gets one more tick to arrive.
    if (++programGoneTicks_ < 2)
        return;
    // The cataloguer ended without its return (it failed or was closed): the
    // window is the user's again.
    programWatch_->stop();
    // Pending stays set, so a return that still arrives is handled as usual.
    host_.EndWaiting();
}

// The records the cataloguer added since the hand-over: when one of them is
// of a type to link, all of them join the hand-over MFN list.
bool TCataloguerHandover::newRecordsToLink() {
    THandoverState &handover = state_.Handover;
    const int from = handover.NextMfnAtHandover;
    const int to = handover.NextMfnAtReturn;
    // Example: 100 at hand-over and 103 at return request the count "3" and then 100, 101 and 102.
    if (to <= from)
        return false;
    TStringList mfns;
    mfns.Append(std::to_string(to - from));
    for (int mfn = from; mfn < to; ++mfn)
        mfns.Append(std::to_string(mfn));
    TStringList answer;
    RequestFormatRecords(state_.CurrentPaneRecord().DbName, mfns, "v920", answer);
    if (answer.Count() <= 1 || answer[0] != "0")
        return false;
    bool link = false;
    // The scan stops at the first record of a link type, and then every added MFN joins the list,
    // not only that record's.
    for (int i = 1; i < answer.Count() && !link; ++i) {
        if (answer.Objects(i) <= 0)
            continue;
        TStringList lines;
        lines.SetText(DecodeLineBreaks(answer[i]));
        if (!state_.LinkMenu.IsEmpty() && !lines.IsEmpty())
            link = IsLinkRecordType(state_.LinkMenu, lines[0], false);
    }
    if (link)
        for (int mfn = from; mfn < to; ++mfn)
            handover.Mfns.Append(std::to_string(mfn));
    return link;
}

void TCataloguerHandover::KvornMessage(const TWindowMessage &message) {
    THandoverState &handover = state_.Handover;
    // Only the return of a hand-over counts: a message without one would
    // format the whole database.
    if (message.Message != kKvornMessage || message.WParam != 0 || !handover.Pending)
        return;
    // A return that arrives while a request runs (the link pane's refill,
    // say) would find every request refused: it is taken once that ends.
    if (handoverRequestRunning()) {
        // The message is copied into the retry, which repeats every 50 ms while Pending stays set.
        QTimer::singleShot(kReturnRetryMs, this, [this, message] { KvornMessage(message); });
        return;
    }
    // Pending is cleared first, so a second return message is ignored.
    handover.Pending = false;
    // The cataloguer has read its parameters.
    BlankParameterIniPasswords(iniPath_, kCataloguerIni);
    // The pane is saved here and restored at the end, whatever the calls between set it to.
    const int pane = state_.CurrentPane;
    host_.EndWaiting();

    const int next = askNextMfn(state_.CurrentPaneRecord().DbName);
    if (next >= 0)
        handover.NextMfnAtReturn = next;
    bool link = newRecordsToLink();
    if (!link && !handover.RecordType.empty())
        link = IsLinkRecordType(state_.LinkMenu, handover.RecordType, true);
    if (link) {
        const TWorkstationSettings &s = state_.Settings;
        // With ShowMes the user is asked; otherwise ShowMesYes decides without asking.
        const bool run =
            s.On(Key("ShowMes"))
                ? msgbox::question(MessageCaption(138),
                                   QStringLiteral("Выполнить корректировку связанных записей?")) ==
                      msgbox::Yes
                : s.On(Key("ShowMesYes"));
        if (run)
            host_.RunLinkRecords();
    }
    state_.RightMarkedRecords.Clear();
    OpenPaneDatabase(state_, state_.CurrentPaneRecord().DbName);
    host_.RefreshAfterReturn();
    state_.CurrentPane = pane;
}
