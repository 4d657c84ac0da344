/*
 * Builds the parameter ini of the print program and of the global-correction program and starts
 * each one detached. Both Run functions follow the same order: give up while a server request is
 * running, make the active pane current, check that the program file exists, get the ini path,
 * load the ini, write its keys in memory, save it once and start the program. They change the
 * shared state as they go (CurrentPane and the records' grid source kind). When the program cannot
 * be started, or the whole-database correction is declined, the passwords in the saved ini are
 * blanked.
 */
#include "main/HandoverBatch.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/SafeFile.h"
#include "main/BooksState.h"
#include "main/ChosenRecords.h"
#include "main/Handover.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <QFileInfo>
#include <QProcess>

#include <utility>

namespace {

// The number of hits of the query; "0" when the count fails.
std::string batchHitCount(const std::string &database, const TSearchQuery &query) {
    TStringList answer;
    RequestSearch(database, query, 0, 0, "", answer);
    // The first line is read as the status and the second as the count: ["0", "37"] gives "37",
    // while any other status or an answer of fewer than two lines gives "0".
    return answer.Count() > 1 && answer[0] == "0" ? answer[1] : std::string("0");
}

// The recipient address made by [MAIN] EMAILADRESSPFT from the first chosen record.
std::string batchMailAddress(const TBooksState &state, const TChosenRecords &chosen) {
    const std::string &format = state.Settings.Text(Key("EMAILADRESSPFT"));
    if (format.empty())
        return {};
    // CurrentPane has already been set to ActivePane by the Run functions, so this is the active
    // pane's database.
    const std::string &database = state.Panes[static_cast<std::size_t>(state.CurrentPane)].DbName;
    TStringList answer;
    if (!chosen.Query.IsEmpty()) {
        // Only the first hit's address is used, so only the first hit is formatted.
        RequestSearch(database, chosen.Query, 1, 1, format, answer);
        // The status must be "0", and the third line is taken as the first hit's formatted text; a
        // shorter answer gives no address.
        return answer.Count() > 2 && answer[0] == "0" ? answer[2] : std::string();
    }
    if (chosen.Mfns.empty())
        return {};
    // Without a query, the first chosen MFN's record is formatted instead, and the second answer
    // line is taken without a status check.
    RequestFormatRecord(database, chosen.Mfns.front(), format, answer);
    return answer.Count() > 1 ? answer[1] : std::string();
}

// [PRIVATE] of the workstation ini, skipping comments and lines without a key.
void copyPrivateSection(TIniFile &ini) {
    TStringList values;
    WorkstationIni().ReadSectionValues("PRIVATE", values);
    for (const auto &line : values) {
        const std::string &text = line.text;
        // Comment lines are skipped, and so are lines that start with "=", which would give an
        // empty key.
        if (text.starts_with("//") || text.starts_with("/*") || text.starts_with('='))
            continue;
        const std::size_t eq = text.find('=');
        // This runs first in WritePrintKeys, so any [Main] key that WritePrintKeys writes later
        // replaces a same-named private value.
        ini.WriteString("Main", text.substr(0, eq), text.substr(eq + 1));
    }
}

void writeConnectionHead(TIniFile &ini, const THandoverConnection &c, bool withWeb) {
    ini.WriteString("Main", "ServerIP", c.ServerIP);
    ini.WriteString("Main", "ServerPort", c.ServerPort);
    // Only the print hand-over passes true. In the global-correction ini, WebServer and WebCgi
    // from an earlier run stay as they were.
    if (withWeb) {
        ini.WriteBool("Main", "WebServer", c.WebServer);
        ini.WriteString("Main", "WebCgi", c.WebCgi);
    }
    ini.WriteString("Main", "ApplIdent", c.ApplIdent);
    ini.WriteString("Main", "UserName", c.UserName);
    ini.WriteString("Main", "UserPassword", c.UserPassword);
    ini.WriteBool("Main", "WaitNoModal", c.WaitNoModal);
}

// The Run functions set CurrentPane from ActivePane before any writer calls this.
const TEntryContext &batchPane(const TBooksState &state) {
    return state.Panes[static_cast<std::size_t>(state.CurrentPane)];
}

// The program of the start folder; empty, after a message that names it, when
// it is missing. Checked before the parameter ini is written, so that no
// password is left in a file that no program reads.
QString batchProgram(const char *program) {
    const QString path = QString::fromStdString(StartFolder()) + QString::fromLatin1(program);
    if (QFileInfo(path).isFile())
        return path;
    msgbox::error(QStringLiteral("Ошибка"), QStringLiteral("Не найдено приложение ") + path);
    return {};
}

// Starts the program with the ini's name and does not wait. A program that
// does not start is reported by its name, and the passwords it would have
// read are blanked in the ini.
bool startBatchProgram(const QString &path, const char *program, const QString &ini) {
    // startDetached does not tie the started program to this QProcess object, so the program keeps
    // running after the object is destroyed; errorString explains a failed start.
    QProcess process;
    process.setProgram(path);
    process.setArguments({ini});
    process.setWorkingDirectory(QString::fromStdString(StartFolder()));
    if (process.startDetached())
        return true;
    // The ini was already saved with the connection's password, so it is blanked because no
    // program will read it.
    BlankParameterIniPasswords(ini, kBatchIni);
    msgbox::show({MessageCaption(140),
                  QStringLiteral("Не удалось запустить программу ") + QString::fromLatin1(program) +
                      QStringLiteral(": ") + process.errorString(),
                  msgbox::Warning, msgbox::Ok, msgbox::Ok});
    return false;
}

// The parameter ini as it is on disk, to be changed in memory and saved once.
TIniFile loadedIni(const QString &path) {
    TStringList lines;
    lines.LoadFromFile(path.toStdString());
    TIniFile ini;
    ini.SetStrings(lines);
    return ini;
}

// Saves the ini whole; false after a message when it could not be written.
bool savedIni(const TIniFile &ini, const QString &path) {
    TStringList lines;
    ini.GetStrings(lines);
    if (lines.SaveToFile(path.toStdString()))
        return true;
    msgbox::error(MessageCaption(140), FileNotWrittenText(path));
    return false;
}

// The records' grid becomes the record-source kind; the parameter ini's path
// (empty after an error box).
QString batchParameterIni(TBooksState &state, const TChosenRecords &chosen) {
    // This is set before PrepareParameterIni, which is given the whole state.
    state.Views.RecordSourceKind = chosen.SourceKind;
    return PrepareParameterIni(state, state.Settings.Text(Key("KvornTabIni")), kBatchIni);
}

bool batchRequestRunning() {
    // Without a request window, nothing counts as running.
    return WaitForm && WaitForm->RequestRunning();
}

} // namespace

THandoverConnection CurrentConnection(const std::string &userName, const std::string &password) {
    THandoverConnection c;
    // Without a request window, only the login is filled in; the other fields keep their defaults
    // (empty, WebServer false, WaitNoModal true).
    if (WaitForm) {
        c.ServerIP = WaitForm->Host;
        c.ServerPort = WaitForm->Port;
        c.WebServer = WaitForm->WebServer;
        c.WebCgi = WaitForm->WebCgi;
        c.ApplIdent = WaitForm->WorkstationCode;
        c.WaitNoModal = WaitForm->WaitNoModal;
    }
    c.UserName = userName;
    c.UserPassword = password;
    return c;
}

void WriteRecordKeys(TIniFile &ini, const TChosenRecords &chosen) {
    // Three MFNs give Marked=3 with MFN0, MFN1 and MFN2. Higher MFN keys left from an earlier,
    // larger run stay in the file, and Marked bounds them.
    ini.WriteInteger("Main", "Marked", static_cast<int>(chosen.Mfns.size()));
    for (std::size_t i = 0; i < chosen.Mfns.size(); ++i)
        ini.WriteInteger("Main", "MFN" + std::to_string(i), chosen.Mfns[i]);
    // The same query text is written under three key names.
    ini.WriteString("Main", "Sexp", chosen.Query.Text());
    ini.WriteString("Main", "Query", chosen.Query.Text());
    ini.WriteString("Main", "QueryText", chosen.Query.Text());
}

void WritePrintKeys(TIniFile &ini, const TBooksState &state, const TChosenRecords &chosen,
                    const std::string &caption, const THandoverConnection &connection) {
    const TWorkstationSettings &s = state.Settings;
    const TEntryContext &pane = batchPane(state);
    // Both requests come before the keys, which are written in one go.
    const std::string address = s.On(Key("EmailAble")) ? batchMailAddress(state, chosen) : "";
    const std::string hits =
        chosen.Query.IsEmpty() ? "0" : batchHitCount(pane.DbName, chosen.Query);

    copyPrivateSection(ini);
    writeConnectionHead(ini, connection, true);
    ini.WriteBool("Main", "Paperable", s.On(Key("Paperable")));
    ini.WriteString("Main", "PftMnu", s.Text(Key("PftMnu")));
    ini.WriteString("Main", "TabMnu", s.Text(Key("TabMnu")));
    ini.WriteInteger("Main", "OPTION", 0);
    ini.WriteString("Main", "WorkDir", s.Text(Key("Workdir")));
    ini.WriteInteger("Main", "MaxMfn", pane.MaxMfn);
    ini.WriteBool("Main", "RECUPDIF", s.On(Key("RecUpdif")));
    ini.WriteString("Main", "Dbname", pane.DbName);
    if (s.On(Key("EmailAble"))) {
        ini.WriteBool("Main", "EMAILABLE", true);
        ini.WriteInteger("Main", "MailSSL", s.Int(Key("MailSSL")));
        // Each pair links an ini key name to the setting read for it; MAILPASSWORD is among them.
        static constexpr std::pair<const char *, TSettingId> kMailKeys[] = {
            {"MAILHOST", Key("MAILHOST")}, {"MAILPORT", Key("MAILPORT")},
            {"MAILFROM", Key("MAILFROM")}, {"MAILFROMADRESS", Key("MAILFROMADRESS")},
            {"MAILUSER", Key("MAILUSER")}, {"MAILPASSWORD", Key("MAILPASSWORD")}};
        for (const auto &[key, id] : kMailKeys)
            ini.WriteString("Main", key, s.Text(id));
        // This is empty when EMAILADRESSPFT is empty, when nothing is chosen, or when the server
        // gives no formatted line.
        ini.WriteString("Main", "EMAILADRESS", address);
    }
    // Mode 1 means the records are given by the query, and 0 means they are given by the MFN list
    // alone.
    ini.WriteInteger("Main", "Mode", chosen.Query.IsEmpty() ? 0 : 1);
    WriteRecordKeys(ini, chosen);
    ini.WriteString("Main", "Caption", caption);
    ini.WriteString("Main", "Hits", hits);
    ini.WriteBool("Main", "DebugSumForm", s.On(Key("DebugSumForm")));
}

void WriteGlobalCorrectionHead(TIniFile &ini, const TBooksState &state,
                               const TChosenRecords &chosen,
                               const THandoverConnection &connection) {
    const TWorkstationSettings &s = state.Settings;
    const TEntryContext &pane = batchPane(state);
    writeConnectionHead(ini, connection, false);
    ini.WriteInteger("Main", "MaxMfn", pane.MaxMfn);
    ini.WriteBool("Main", "RECUPDIF", s.On(Key("RecUpdif")));
    ini.WriteString("Main", "Dbname", pane.DbName);
    ini.WriteString("Main", "WsFdt", s.Text(Key("WSFDT")));
    const bool withQuery = !chosen.Query.IsEmpty();
    ini.WriteInteger("Main", "Mode", withQuery ? 1 : 0);
    // The hit count is asked from the server only when there is a query.
    ini.WriteString("Main", "Hits", withQuery ? batchHitCount(pane.DbName, chosen.Query) : "0");
}

bool RefuseReadOnlyDatabase(const TBooksState &state) {
    // The list is searched by the cp1251 upper-cased name. An entry whose object is -1 is refused;
    // a name that is not in the list is let through.
    const int at = state.DatabaseList.IndexOf(cp1251UpperCase(batchPane(state).DbName));
    if (at < 0 || state.DatabaseList.Objects(at) != -1)
        return false;
    msgbox::warning(MessageCaption(138, false), MessageTable().Message(1021));
    return true;
}

void RunPrintHandover(TBooksState &state, const TChosenRecords &chosen, const std::string &caption,
                      const THandoverConnection &connection) {
    // While the request window is busy, the command returns without any message.
    if (batchRequestRunning())
        return;
    state.CurrentPane = state.ActivePane;
    // The program is checked before the ini is touched, so a missing program leaves no freshly
    // written password behind.
    const QString program = batchProgram(kPrintProgram);
    if (program.isEmpty())
        return;
    const QString path = batchParameterIni(state, chosen);
    if (path.isEmpty())
        return;
    TIniFile ini = loadedIni(path);
    WritePrintKeys(ini, state, chosen, caption, connection);
    // The program is started only after the ini has been saved whole.
    if (savedIni(ini, path))
        startBatchProgram(program, kPrintProgram, path);
}

bool RunGlobalCorrectionHandover(TBooksState &state, const TChosenRecords &chosen,
                                 const THandoverConnection &connection) {
    if (batchRequestRunning())
        return false;
    state.CurrentPane = state.ActivePane;
    // A read-only database is refused before the program check, so nothing is written.
    if (RefuseReadOnlyDatabase(state))
        return false;
    const QString program = batchProgram(kGlobalCorrectionProgram);
    if (program.isEmpty())
        return false;
    const QString path = batchParameterIni(state, chosen);
    if (path.isEmpty())
        return false;
    TIniFile ini = loadedIni(path);
    WriteGlobalCorrectionHead(ini, state, chosen, connection);
    // With nothing chosen, ShowMes decides whether the user is asked, with Yes as the default
    // button. When ShowMes is off, ShowMesYes alone decides whether the whole database is
    // corrected.
    if (chosen.Empty()) {
        const TWorkstationSettings &s = state.Settings;
        const bool whole =
            s.On(Key("ShowMes"))
                ? msgbox::show({MessageCaption(138, false),
                                QStringLiteral("Вы действительно хотите выполнить корректировку "
                                               "ВСЕЙ БД?"),
                                msgbox::Critical, msgbox::Yes | msgbox::No, msgbox::Yes}) ==
                      msgbox::Yes
                : s.On(Key("ShowMesYes"));
        if (!whole) {
            // The head is kept as written, but no program will read the
            // password, so it does not stay in the file.
            if (savedIni(ini, path))
                BlankParameterIniPasswords(path, kBatchIni);
            return false;
        }
    }
    // The record keys are written only once the correction goes ahead.
    WriteRecordKeys(ini, chosen);
    // Because of the short-circuit, a failed save starts nothing.
    return savedIni(ini, path) && startBatchProgram(program, kGlobalCorrectionProgram, path);
}
