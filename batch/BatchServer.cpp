#include "BatchServer.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/StringList.h"
#include "server/Commands.h"

namespace {

// Reads the part before the first '#': "125#3" gives 125. A line with no '#' is read whole.
int hitMfn(const std::string &line) {
    return StrToIntOrZero(line.substr(0, line.find('#')));
}

} // namespace

bool SearchMfns(const std::string &database, const TSearchQuery &query, int count,
                std::vector<int> &mfns, std::string *code) {
    mfns.clear();
    TStringList answer;
    const auto failed = [&](int request) {
        if (code)
            *code = ServerAnswerCode(request, answer);
        return false;
    };
    // A positive count asks for one page of that many hits, starting at the first hit.
    if (count > 0) {
        const int request = RequestSearch(database, query, count, 1, "mfn", answer);
        if (request != 1 || answer.IsEmpty() || answer[0] != "0")
            return failed(request);
        for (int i = 2; i < answer.Count(); ++i)
            mfns.push_back(hitMfn(answer[i]));
        return true;
    }
    // Count 0 asks for the total first. If that fails, code has already been set by CountHits and
    // mfns stays empty.
    const int total = CountHits(database, query, code);
    if (total < 0)
        return false;
    // Pages start at 1, 101, 201 and so on. A total of 250 makes three requests.
    for (int first = 1; first <= total; first += 100) {
        answer.Clear();
        const int request = RequestSearch(database, query, 100, first, "mfn", answer);
        if (request != 1 || answer.IsEmpty() || answer[0] != "0")
            return failed(request);
        // A page with no hit lines ends the reading even if fewer than total hits were read, and
        // the result is still true.
        if (answer.Count() < 3)
            break;
        for (int i = 2; i < answer.Count(); ++i)
            mfns.push_back(hitMfn(answer[i]));
    }
    return true;
}

int CountHits(const std::string &database, const TSearchQuery &query, std::string *code) {
    TStringList answer;
    // Count 0 with no format asks only for the number of hits.
    const int request = RequestSearch(database, query, 0, 0, "", answer);
    if (request != 1 || answer.Count() < 2 || answer[0] != "0") {
        if (code)
            *code = ServerAnswerCode(request, answer);
        return -1;
    }
    return StrToIntOrZero(answer[1]);
}

bool FilteredMfns(const std::string &database, const TSearchQuery &query,
                  const TSequentialCondition &filter, std::vector<int> &mfns, std::string &code) {
    mfns.clear();
    const auto accepted = [&code](int request, const TStringList &answer) {
        if (request == 1 && answer.Count() >= 2 && answer[0] == "0")
            return true;
        code = ServerAnswerCode(request, answer);
        return false;
    };
    TStringList answer;
    if (!accepted(RequestSearchEx(database, query, 0, 0, "", 0, 0, filter, answer), answer))
        return false;
    const int total = StrToIntOrZero(answer[1]);
    for (int first = 1; first <= total; first += 100) {
        answer.Clear();
        if (!accepted(RequestSearchEx(database, query, 100, first, "mfn", 0, 0, filter, answer),
                      answer))
            return false;
        for (int i = 2; i < answer.Count(); ++i)
            mfns.push_back(hitMfn(answer[i]));
    }
    return true;
}

std::string FormatOne(const std::string &database, int mfn, const std::string &format) {
    TStringList answer;
    // Any failure gives an empty string, the same as a record that formats to nothing.
    if (RequestFormatRecord(database, mfn, format, answer) != 1 || answer.Count() < 2 ||
        answer[0] != "0")
        return {};
    // The output's lines come as answer lines (their breaks also as wire bytes).
    std::string text;
    // Lines from 1 on are joined with "\n", and then every '\r' is dropped, so a decoded "\r\n"
    // ends up as "\n".
    for (int i = 1; i < answer.Count(); ++i)
        text += (i > 1 ? "\n" : "") + DecodeLineBreaks(answer[i]);
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

QString SearchFailedText(const std::string &code, const QString &what) {
    return QStringLiteral("Поиск ") + (what.isEmpty() ? QString() : what + u' ') +
           QStringLiteral("не выполнен (код ") + QString::fromStdString(code) + u')';
}

bool CorrectionRefused(int result, const TStringList &answer, QString &why) {
    int code = 0;
    if (result != 1)
        why = QStringLiteral("запрос не выполнен (код %1)").arg(result);
    else if (answer.IsEmpty() || !tryStrToInt(answer[0], code))
        why = QStringLiteral("ответ сервера не прочитан");
    else if (code < 0)
        why = QStringLiteral("отказ сервера (код %1)").arg(code);
    else
        why.clear();
    return !why.isEmpty();
}
