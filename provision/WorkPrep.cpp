#include "WorkPrep.h"

#include "ReportEngines.h"

#include "common/Codecs.h"
#include "common/LocalPaths.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <mutex>
#include <unordered_set>

namespace {

void setProgress(TReportProgress *progress, int done, int total) {
    if (progress && total > 0)
        progress->SetPosition(static_cast<int>(static_cast<long long>(done) * 100 / total));
}

// The trace of the distinct keys, one a line in code page 1251; a trace that
// cannot be written is left out.
void writeKeyTrace(const std::string &table, const TStringList &keys) {
    TStringList lines;
    for (const auto &key : keys)
        lines.Append(Utf8ToAnsiText(key.text));
    const QString file = WorkFolder() + AnsiToWide(table) + QStringLiteral(".txt");
    lines.SaveToFile(QFile::encodeName(file).toStdString());
}

} // namespace

std::string NewWorkRunKey() {
    // Milliseconds and a serial of two digits make the keys of one process
    // distinct: a hundredth key within one millisecond takes the next one.
    static std::mutex lock;
    static long long lastMs = 0;
    static int counter = 0;
    long long ms = QDateTime::currentMSecsSinceEpoch();
    int serial = 0;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (ms <= lastMs) {
            ms = lastMs;
            if (++counter >= 100) {
                ++ms;
                counter = 0;
            }
        } else {
            counter = 0;
        }
        lastMs = ms;
        serial = counter;
    }
    const long long process = QCoreApplication::applicationPid() % 100000;
    const int random = static_cast<int>(QRandomGenerator::global()->bounded(1000));
    return std::to_string(ms) + ZeroPadNumber(process, 5) + ZeroPadNumber(serial, 2) +
           ZeroPadNumber(random, 3);
}

std::string KeyFormatOfDescription(const TStringList &lines) {
    for (int i = 0; i < lines.Count(); ++i)
        if (lines[i].find("[KeyOptions]") != std::string::npos)
            return i + 3 < lines.Count() ? lines[i + 3] : std::string();
    return {};
}

TStringList WorkPrepDatabases(const std::string &database, const TStringList &additional) {
    TStringList databases = additional;
    bool listed = false;
    for (const auto &name : additional)
        listed = listed || asciiUpperCase(name.text) == asciiUpperCase(database);
    if (!listed)
        databases.Insert(0, database);
    return databases;
}

TStringList DistinctKeys(const TStringList &keys) {
    TStringList distinct;
    std::unordered_set<std::string> seen;
    seen.reserve(static_cast<std::size_t>(keys.Count()));
    for (const auto &key : keys)
        if (seen.insert(UpperCaseUtf8(key.text)).second)
            distinct.AddObject(key.text, key.object);
    return distinct;
}

TWorkPrepResult PrepareWorkDatabase(const TWorkPrepRequest &r) {
    TWorkPrepResult result;
    // The parameter string stands in a literal of the search format; an
    // apostrophe is carried as a literal of its own, a line break cannot stand
    // there and the preparation sends nothing.
    const std::string parameters = Utf8ToAnsiText(r.Parameters);
    if (const TServerValue checked = FormatLiteral(parameters); !checked) {
        result.Refused = checked;
        return result;
    }
    TStringList description;
    GetServerTextFile("10", r.Database, r.Table + ".srw", description);
    ++result.Requests;
    const std::string keyFormat = KeyFormatOfDescription(description);
    if (keyFormat.empty())
        return result;

    // The comma ends the prefix as an item of its own, so that a key format
    // that begins with a group or a literal is not read as part of it.
    const std::string format = "&uf(" + FormatLiteral("+M" + parameters).Text + ")," + keyFormat;
    TStringList keys;
    for (const auto &database : WorkPrepDatabases(r.Database, r.AdditionalDatabases)) {
        TStringList answer;
        ++result.Requests;
        if (RequestSearch(database.text, r.Query, 0, 1, format, answer) != 1 ||
            answer.Count() <= 2 || answer[0] != "0")
            continue;
        for (int i = 2; i < answer.Count(); ++i) {
            TStringList lines;
            lines.SetText(DecodeLineBreaks(answer[i]));
            for (const auto &line : lines)
                keys.AddObject(line.text, answer.Objects(i));
        }
    }
    result.KeysFound = keys.Count();
    if (keys.IsEmpty())
        return result;

    if (r.Progress)
        r.Progress->Start();
    const TStringList distinct = DistinctKeys(keys);
    result.DistinctKeys = distinct.Count();
    if (r.Trace)
        writeKeyTrace(r.Table, distinct);

    const std::string runKey = NewWorkRunKey();
    TStringList record;
    TStringList answer;
    for (int i = 0; i < distinct.Count(); ++i) {
        setProgress(r.Progress, i, distinct.Count());
        if (distinct[i].empty())
            continue;
        InitNewRecord(record);
        AddField(record, 920, 0, runKey);
        AddField(record, 1, 0, distinct[i]);
        AddField(record, 991, 0, r.Parameters);
        ++result.Requests;
        int code = -1;
        if (RequestWriteRecord(r.WorkDatabase, false, true, record, answer) == 1 &&
            tryStrToInt(answer[0], code) && code >= 0)
            ++result.RecordsWritten;
    }
    if (r.Progress)
        r.Progress->Finish();
    if (result.RecordsWritten > 0)
        result.RunKey = runKey;
    return result;
}
