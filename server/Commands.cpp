/*
 * Builds each server command's parameter text from the caller's values, runs it through the
 * request window WaitForm and, on result 1, reshapes the answer with the readers of
 * CommandAnswers. Parameters go one per line, joined with line feeds. Queries and terms are sent
 * only when Ok and free of line breaks; otherwise nothing is sent and the result is 7 while a
 * request runs, else RefuseRequest's result. Other results come from RunRequest, or are 2 when no
 * window exists; several builders return 7 before building anything while a request runs.
 */
#include "Commands.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "server/CommandAnswers.h"
#include "server/WaitForm.h"

#include <algorithm>
#include <string_view>

namespace {

// Without a window no request can be running.
bool requestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// Every builder goes through the request window's gate.
int runCommand(std::string_view code, const std::string &params, TStringList &answer) {
    // Without a window nothing is sent and the result is 2.
    if (!WaitForm)
        return 2;
    return WaitForm->RunRequest(code, params, answer);
}

// A builder that refuses its data sends nothing; the gate's result becomes 2.
int refused() {
    return WaitForm ? WaitForm->RefuseRequest() : 2;
}

// A parameter the protocol carries as one line (a term, a search expression):
// a line break in it would shift every parameter after it.
bool oneLine(std::string_view parameter) {
    return parameter.find_first_of("\r\n") == std::string_view::npos;
}

// A query, condition or term is sent only when no value in it was refused.
bool sendable(const TQueryText &query) {
    return query.Ok() && oneLine(query.Text());
}

// What a request whose query cannot be sent returns: 7 while another runs.
int notSent() {
    return requestRunning() ? 7 : refused();
}

// Read only after runCommand returned 1, which needs a window, so WaitForm is set here.
const std::string &binaryPart() {
    return WaitForm->BinaryPart;
}

std::string flag(bool on) {
    return on ? "1" : "0";
}
std::string num(int n) {
    return std::to_string(n);
}

// Joins parameter lines with line feeds (nothing after the last).
std::string lines(std::initializer_list<std::string_view> parts) {
    // lines({"db", "term", "10"}) gives "db\nterm\n10"; an empty part gives an empty line.
    std::string out;
    bool first = true;
    for (std::string_view p : parts) {
        if (!first)
            out += '\n';
        out += p;
        first = false;
    }
    return out;
}

// For a range ("0" in line 0 of the MFN list) command "5" sends at most four
// further lines and command "7" exactly two (first and last MFN).
enum class RangeLines { AtMostFour, ExactlyTwo };

// The record part of commands "5" and "7".
std::string recordPart(const TSearchQuery &query, const TStringList &mfns, RangeLines range) {
    if (!query.Text().empty() && mfns.IsEmpty())
        return "0 0 0";
    std::string out = mfns[0];
    int further = mfns.Count() - 1;
    if (mfns[0] == "0")
        further = range == RangeLines::ExactlyTwo ? 2 : std::min(further, 4);
    for (int i = 1; i <= further; ++i) {
        out += '\n';
        out += mfns[i];
    }
    return out;
}

// The four dictionary builders differ only in the command code, "H" or "P", and in whether a
// format line follows the count.
int termsRequest(const char *code, const std::string &database, const TDictionaryTerm &startTerm,
                 int count, const std::string *format, TStringList &answer) {
    if (!sendable(startTerm))
        return notSent();
    std::string params = lines({database, startTerm.Text(), num(count)});
    if (format)
        params += '\n' + *format;
    const int result = runCommand(code, params, answer);
    // Only an accepted answer is reshaped; other results leave it as the window gave it.
    if (result == 1)
        readTermsAnswer(answer);
    return result;
}

} // namespace

int RequestRegister(const std::string &userName, const std::string &password,
                    const std::string &workstationCode, TStringList &answer) {
    if (requestRunning())
        return 7;
    // The login goes out with query number 1.
    if (WaitForm) {
        WaitForm->QueryNumber.assign(1, '0');
        WaitForm->WorkstationCode = workstationCode;
        WaitForm->Password = password;
        WaitForm->UserName = userName;
    }
    // Only user name and password are sent; the workstation code stays in the window.
    return runCommand("A", lines({userName, password}), answer);
}

int RequestUnregister(const std::string &userName, TStringList &answer) {
    return runCommand("B", userName, answer);
}

int RequestNoOperation(TStringList &answer) {
    return runCommand("N", std::string(), answer);
}

int RequestSaveUserIni(const TStringList &settings, TStringList &answer) {
    // Unlike lines(), every settings line is followed by a line feed, the last one included.
    std::string params;
    for (const auto &item : settings) {
        params += item.text;
        params += '\n';
    }
    return runCommand("8", params, answer);
}

int RequestMaxMfn(const std::string &database, TStringList &answer) {
    return runCommand("O", database, answer);
}

int RequestReadRecord(const std::string &database, int mfn, bool lock, TStringList &record) {
    TStringList answer;
    // For database "db", MFN 5 and a lock this sends "db\n5\n1\n\n".
    const int result = runCommand("C", lines({database, num(mfn), flag(lock), ""}) + '\n', answer);
    if (result == 7)
        return 7;
    // With 7 the record is untouched; any other failure replaces it with a copy of the answer.
    if (result != 1) {
        record = answer;
        return result;
    }
    readRecordAnswer(answer, mfn, lock, record);
    return result;
}

int RequestWriteRecord(const std::string &database, bool lock, bool actualize, TStringList &record,
                       TStringList &answer) {
    if (requestRunning())
        return 7;
    // A record that was never read whole must not overwrite the stored one;
    // nothing is sent and the request window's result is 2.
    if (recordNeverReadWhole(record))
        return refused();
    // An empty wire text is refused as well, so nothing is sent.
    const std::string wire = RecordToWireText(record);
    if (wire.empty())
        return refused();
    const int result =
        runCommand("D", lines({database, flag(lock), flag(actualize), wire}), answer);
    if (result == 1)
        readWriteRecordAnswer(answer, record);
    return result;
}

int RequestCorrectRecord(const std::string &database, bool flagOn, const std::string &program,
                         TStringList &record, bool firstOption, bool secondOption,
                         TStringList &answer) {
    if (requestRunning())
        return 7;
    // Each option that is off adds a marker line, "*" for the first and "&" for the second, in
    // that order.
    std::string params = lines({database, flag(flagOn), program, RecordToWireText(record)});
    if (!firstOption)
        params += "\n*";
    if (!secondOption)
        params += "\n&";
    const int result = runCommand("J", params, answer);
    if (result == 1)
        readCorrectRecordAnswer(answer, record);
    return result;
}

int RequestFormatRecord(const std::string &database, int mfn, const std::string &format,
                        TStringList &answer) {
    // One record: the line "1" followed by its MFN.
    return runCommand("G", lines({database, format, "1", num(mfn)}), answer);
}

int RequestFormatRecords(const std::string &database, const TStringList &mfns,
                         const std::string &format, TStringList &answer) {
    std::string params = lines({database, format, ""});
    if (mfns[0] == "0") {
        params += lines({"0", mfns[1], mfns[2]});
    } else {
        params += '2';
        for (int i = 1; i < mfns.Count(); ++i) {
            params += '\n';
            params += mfns[i];
        }
    }
    const int result = runCommand("G", params, answer);
    if (result == 1)
        readFormattedRecordsAnswer(answer);
    return result;
}

int RequestFormatVirtualRecord(const std::string &database, const std::string &format,
                               const TStringList &record, TStringList &answer) {
    if (requestRunning())
        return 7;
    // "-2" followed by one record's wire text; the pair variant sends "-3" and two records.
    return runCommand("G", lines({database, format, "-2", RecordToWireText(record)}), answer);
}

int RequestFormatRecordPair(const std::string &database, const std::string &format,
                            const TStringList &first, const TStringList &second,
                            TStringList &answer) {
    if (requestRunning())
        return 7;
    return runCommand(
        "G", lines({database, format, "-3", RecordToWireText(first), RecordToWireText(second)}),
        answer);
}

int RequestTerms(const std::string &database, const TDictionaryTerm &startTerm, int count,
                 TStringList &answer) {
    return termsRequest("H", database, startTerm, count, nullptr, answer);
}

int RequestTermsFormatted(const std::string &database, const TDictionaryTerm &startTerm, int count,
                          const std::string &format, TStringList &answer) {
    return termsRequest("H", database, startTerm, count, &format, answer);
}

int RequestTermsBack(const std::string &database, const TDictionaryTerm &startTerm, int count,
                     TStringList &answer) {
    return termsRequest("P", database, startTerm, count, nullptr, answer);
}

int RequestTermsBackFormatted(const std::string &database, const TDictionaryTerm &startTerm,
                              int count, const std::string &format, TStringList &answer) {
    return termsRequest("P", database, startTerm, count, &format, answer);
}

int RequestPostings(const std::string &database, const TDictionaryTerm &term, int count, int first,
                    TStringList &answer) {
    if (!sendable(term))
        return notSent();
    const int result =
        runCommand("I", lines({database, num(count), num(first), "", term.Text()}), answer);
    // MFNs are only cut out when first is 0; other starts return the lines as received.
    if (result == 1 && first == 0)
        readPostingMfnsAnswer(answer);
    return result;
}

int RequestPostingsFull(const std::string &database, const TDictionaryTerm &term, int count,
                        int first, const std::string &format, TStringList &texts,
                        TStringList &answer) {
    if (!sendable(term))
        return notSent();
    const int result =
        runCommand("I", lines({database, num(count), num(first), format, term.Text()}), answer);
    // With 7 texts keep their contents; any other result clears them first.
    if (result == 7)
        return 7;
    texts.Clear();
    if (result != 1)
        return result;
    // The result becomes the reader's 1 or 2, not the window's.
    return readPostingsFullAnswer(answer, texts);
}

int RequestPostingsForTerms(const std::string &database, const std::vector<TDictionaryTerm> &terms,
                            TStringList &answer) {
    std::string params = lines({database, "0", "0", ""});
    // One unsendable term stops the whole request before anything is sent; terms follow "0", "0"
    // and an empty line, one per line.
    for (const TDictionaryTerm &term : terms) {
        if (!sendable(term))
            return notSent();
        params += '\n';
        params += term.Text();
    }
    const int result = runCommand("I", params, answer);
    if (result == 1)
        readTermsAnswer(answer);
    return result;
}

std::string ServerAnswerCode(int result, const TStringList &answer) {
    return result == 1 && !answer.IsEmpty() ? answer[0] : std::to_string(result);
}

int RequestSearch(const std::string &database, const TSearchQuery &expression, int count, int first,
                  const std::string &format, TStringList &answer) {
    if (!sendable(expression))
        return notSent();
    const int result = runCommand(
        "K", lines({database, expression.Text(), num(count), num(first), format}), answer);
    if (result == 1)
        readSearchAnswer(answer);
    return result;
}

int RequestSearchEx(const std::string &database, const TSearchQuery &expression, int count,
                    int first, const std::string &format, int minMfn, int maxMfn,
                    const TSequentialCondition &sequential, TStringList &answer) {
    // Both the expression and the sequential condition must be sendable.
    if (!sendable(expression) || !sendable(sequential))
        return notSent();
    const int result = runCommand("K",
                                  lines({database, expression.Text(), num(count), num(first),
                                         format, num(minMfn), num(maxMfn), sequential.Text()}),
                                  answer);
    if (result == 1)
        readSearchAnswer(answer);
    return result;
}

int RequestReadTextFile(const std::string &pathCode, const std::string &database,
                        const std::string &name, TStringList &answer) {
    // The file reference is "pathCode.database.name" on one line.
    const int result = runCommand("L", pathCode + '.' + database + '.' + name, answer);
    if (result == 1)
        readFileAnswer(answer);
    return result;
}

int RequestReadTextFiles(const TStringList &references, TStringList &answer) {
    // The references go one per line.
    return runCommand("L", references.Join("\n"), answer);
}

int RequestReadBinaryFile(const std::string &pathCode, const std::string &database,
                          const std::string &name, std::string &bytes, TStringList &answer) {
    // The name gets a leading "@"; on result 1 the bytes are the binary part the window split off
    // the answer.
    const int result = runCommand("L", pathCode + '.' + database + ".@" + name, answer);
    if (result == 1)
        bytes = binaryPart();
    return result;
}

int RequestReadBinaryFileEx(const std::string &pathCode, const std::string &secondPathCode,
                            const std::string &database, const std::string &name,
                            std::string &bytes, TStringList &answer) {
    // The two path codes are joined with "/" before the database and name.
    const int result =
        runCommand("L", pathCode + '/' + secondPathCode + '.' + database + ".@" + name, answer);
    if (result == 1)
        bytes = binaryPart();
    return result;
}

int RequestListFiles(const std::string &pathCode, const std::string &database,
                     const std::string &mask, TStringList &answer) {
    const int result = runCommand("!", pathCode + '.' + database + '.' + mask, answer);
    if (result == 1)
        readFileAnswer(answer);
    return result;
}

int RequestListFilesEx(const std::string &pathCode, const std::string &folder,
                       const std::string &database, const TStringList *masks, TStringList &answer) {
    // Without masks, or with a folder holding ".", nothing is sent and the result is 0.
    if (!masks || masks->IsEmpty() || folder.find('.') != std::string::npos)
        return 0;
    std::string quoted;
    // An empty folder becomes a single backslash. Otherwise a trailing backslash is added, and a
    // leading one when the first byte is above 92: "docs" (100) becomes "\docs\", "Docs" (68)
    // becomes "Docs\".
    if (folder.empty()) {
        quoted = "\\";
    } else {
        quoted = folder;
        if (quoted != "\\" && quoted.back() != '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(folder[0]) > 92)
            quoted.insert(quoted.begin(), '\\');
    }
    quoted = '"' + quoted + '"';
    std::string params;
    for (int i = 0; i < masks->Count(); ++i) {
        if (i > 0)
            params += '\n';
        // Each mask gives one line: pathCode, the quoted folder, then database and mask after
        // dots.
        params += pathCode + quoted + '.' + database + '.' + (*masks)[i];
    }
    return runCommand("!", params, answer);
}

int RequestGlobalCorrection(const std::string &database, bool actualize, const std::string &program,
                            const TSearchQuery &query, int number1, int number2,
                            const std::string &text, const TStringList &mfns, bool firstOption,
                            bool secondOption, TStringList &answer) {
    if (!sendable(query))
        return notSent();
    // Range MFN lists here send at most four lines after the "0".
    std::string params =
        lines({database, flag(actualize), program, query.Text(), num(number1), num(number2), text,
               recordPart(query, mfns, RangeLines::AtMostFour)});
    if (!firstOption)
        params += "\n*";
    if (!secondOption)
        params += "\n&";
    return runCommand("5", params, answer);
}

int RequestTableOutput(const std::string &database, const std::string &table,
                       const std::string &titleLines, const std::string &text,
                       const TSearchQuery &query, int number1, int number2,
                       const std::string &text2, const TStringList &mfns, TStringList &answer) {
    if (!sendable(query))
        return notSent();
    // Range MFN lists here always send exactly the first and last MFN after the "0".
    return runCommand("7",
                      lines({database, table, titleLines, text, query.Text(), num(number1),
                             num(number2), text2, recordPart(query, mfns, RangeLines::ExactlyTwo)}),
                      answer);
}
