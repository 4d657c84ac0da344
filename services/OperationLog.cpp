/*
 * Builds and writes one operation log entry. WriteOperationLog picks the destination from the
 * workstation ini, and a log database named there wins over the local file. The two Build
 * functions give the entry's form for each destination: UTF-8 record fields with tags read from
 * the ini, or code page 1251 lines for the file. Before appending, the file's length in lines is
 * checked against a limit, and a failed append is reported to the user without a retry.
 */
#include "OperationLog.h"

#include "common/ClientConfig.h"
#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/SafeFile.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::string dayText(const QDate &day) {
    return day.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// The operation in code page 1251: its text, or the message number's line of
// the table (record) or the number itself (file).
std::string operationFromTable(int messageNumber, const QString &operationText) {
    return operationText.isEmpty() ? MessageTable().Line(messageNumber) : WideToAnsi(operationText);
}

std::string currentUser() {
    // Before a request window exists, the entry carries an empty user.
    return WaitForm ? WaitForm->UserName : std::string();
}

// The file's lines, and its last byte ('\n' for an empty file).
int countLines(QFile &file, char &last) {
    int lines = 0;
    last = '\n';
    char buffer[65536];
    for (qint64 n; (n = file.read(buffer, sizeof buffer)) > 0;) {
        for (qint64 i = 0; i < n; ++i)
            if (buffer[i] == '\n')
                ++lines;
        last = buffer[n - 1];
    }
    // A last line without a line break still counts: "a\nb" has one '\n' and ends in 'b', so it
    // gives 2, and an empty file gives 0.
    return last == '\n' ? lines : lines + 1;
}

// Appends the entry to the local file; a failed append (a full disk) is
// reported, since the entry is then lost or cut short.
void writeLocalLog(const TStringList &lines) {
    const QString name = OperationLogFileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    // Append mode sends every write to the end, while ReadWrite lets the whole file be read first;
    // the seek below puts the read position at the start for the counting.
    bool ok = file.open(QIODevice::ReadWrite | QIODevice::Append);
    if (ok) {
        file.seek(0);
        const int maxLines = WorkstationIni().ReadInteger("Main", "MaxSizeLog", 10000);
        char last = '\n';
        // Reaching the limit only warns; the entry is still appended.
        if (countLines(file, last) >= maxLines)
            msgbox::warning(MessageCaption(138), QStringLiteral("Размер файла протокола бльше ") +
                                                     QString::number(maxLines));
        std::string text = lines.Text();
        // An entry cut short by an earlier failed append has no line break
        // at its end: this entry starts on a line of its own all the same.
        if (last == '\r')
            text.insert(0, "\n");
        else if (last != '\n')
            text.insert(0, "\r\n");
        ok = file.write(text.data(), static_cast<qint64>(text.size())) ==
                 static_cast<qint64>(text.size()) &&
             file.flush();
    }
    if (!ok)
        msgbox::error(MessageCaption(140), FileNotWrittenText(name));
}

} // namespace

void BuildOperationLogRecord(int messageNumber, const QString &operationText,
                             const QStringList &protocol, const QDate &day,
                             const std::string &userName, TStringList &record) {
    const TIniFile &ini = WorkstationIni();
    InitNewRecord(record);
    AddField(record, ini.ReadInteger("Main", "TagVid", 920), 0,
             ini.ReadString("Entry", "LogWsName", "Log"));
    AddField(record, ini.ReadInteger("Entry", "TagLogDate", 907), 0,
             "^A" + dayText(day) + "^B" + AnsiToUtf8Text(userName));
    AddField(record, ini.ReadInteger("Entry", "TagLogApplIdent", 102), 0, "K");
    AddField(record, ini.ReadInteger("Entry", "TagLogOper", 200), 0,
             AnsiToUtf8Text(operationFromTable(messageNumber, operationText)));
    AddField(record, ini.ReadInteger("Entry", "TagLogNmsg", 60), 0, std::to_string(messageNumber));
    const int textTag = ini.ReadInteger("Entry", "TagLogText", 300);
    for (const QString &line : protocol)
        AddField(record, textTag, 0, wideToUtf8(line));
}

void BuildOperationLogLines(int messageNumber, const QString &operationText,
                            const QStringList &protocol, const QDate &day,
                            const std::string &userName, TStringList &lines) {
    lines.Clear();
    // Unlike the record, the file shows the bare message number, not its table line, when no text
    // is given.
    const std::string operation =
        operationText.isEmpty() ? std::to_string(messageNumber) : WideToAnsi(operationText);
    const std::string head = "^A" + dayText(day) + "^B" + operation;
    if (protocol.isEmpty()) {
        lines.Append(head + "^C" + MessageTable().Line(811));
        return;
    }
    // The date and operation head only the first line, and each line ends with "^D" and the user:
    // protocol x, y for message 12 gives "^A<day>^B12^Cx^D<user>" and "^Cy^D<user>".
    for (const QString &line : protocol)
        lines.Append((lines.IsEmpty() ? head : std::string()) + "^C" + WideToAnsi(line) + "^D" +
                     userName);
}

QString OperationLogFileName() {
    return WorkFolder() + LocalPathFromSetting(
                              AnsiToWide(WorkstationIni().ReadString("Main", "LogFile", "LogKO")));
}

void WriteOperationLog(int messageNumber, const QString &operationText,
                       const QStringList &protocol) {
    const TIniFile &ini = WorkstationIni();
    const QDate today = QDate::currentDate();
    const std::string logDatabase = ini.ReadString("MAIN", "NameDbnLog", "");
    // A named log database takes the entry alone; the WriteLog switch and the local file are then
    // not consulted.
    if (!logDatabase.empty()) {
        TStringList record;
        BuildOperationLogRecord(messageNumber, operationText, protocol, today, currentUser(),
                                record);
        TStringList answer;
        RequestWriteRecord(logDatabase, false, true, record, answer);
        return;
    }
    // Setting LogFile to an empty value also turns the local log off.
    if (!ini.ReadBool("Main", "WriteLog", true) ||
        ini.ReadString("Main", "LogFile", "LogKO").empty())
        return;
    TStringList lines;
    BuildOperationLogLines(messageNumber, operationText, protocol, today, currentUser(), lines);
    writeLocalLog(lines);
}
