#include "Commands.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "server/WaitForm.h"

#include <algorithm>
#include <string_view>

namespace {

bool requestRunning() {
    return WaitForm && WaitForm->RequestRunning();
}

// Every builder goes through the request window's gate.
int runCommand(std::string_view code, const std::string &params, TStringList &answer) {
    if (!WaitForm)
        return 2;
    return WaitForm->RunRequest(code, params, answer);
}

// A builder that refuses its data sends nothing; the gate's result becomes 2.
int refused() {
    return WaitForm ? WaitForm->RefuseRequest() : 2;
}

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

enum class NoHash { NumberAsObject, KeepText };

// "n#text" becomes text with object n; a line without "#" either becomes an
// empty text with the line as a number for its object, or keeps its text with
// object 0.
void splitAtHash(TStringList &list, int from, NoHash noHash) {
    for (int i = from; i < list.Count(); ++i) {
        const std::string line = list[i];
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            list.Put(i, line.substr(hash + 1));
            list.PutObject(i, StrToIntOrZero(std::string_view(line).substr(0, hash)));
        } else if (noHash == NoHash::NumberAsObject) {
            list.Put(i, std::string());
            list.PutObject(i, StrToIntOrZero(line));
        } else {
            list.PutObject(i, 0);
        }
    }
}

// For a range ("0" in line 0 of the MFN list) command "5" sends at most four
// further lines and command "7" exactly two (first and last MFN).
enum class RangeLines { AtMostFour, ExactlyTwo };

// The record part of commands "5" and "7".
std::string recordPart(const std::string &query, const TStringList &mfns, RangeLines range) {
    if (!query.empty() && mfns.IsEmpty())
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

int termsRequest(const char *code, const std::string &database, const std::string &startTerm,
                 int count, const std::string *format, TStringList &answer) {
    std::string params = lines({database, startTerm, num(count)});
    if (format)
        params += '\n' + *format;
    const int result = runCommand(code, params, answer);
    if (result == 1)
        splitAtHash(answer, 1, NoHash::KeepText);
    return result;
}

// Answers of "L" and "!" that carry one file as a wire line in line 0.
void decodeFileAnswer(TStringList &answer) {
    if (answer.IsEmpty())
        return;
    const std::string text = DecodeLineBreaks(answer[0]);
    answer.SetText(text);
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
    return runCommand("A", lines({userName, password}), answer);
}

int RequestUnregister(const std::string &userName, TStringList &answer) {
    return runCommand("B", userName, answer);
}

int RequestNoOperation(TStringList &answer) {
    return runCommand("N", std::string(), answer);
}

int RequestSaveUserIni(const TStringList &settings, TStringList &answer) {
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
    const int result = runCommand("C", lines({database, num(mfn), flag(lock), ""}) + '\n', answer);
    if (result == 7)
        return 7;
    if (result != 1) {
        record = answer;
        return result;
    }
    // The record reader expects the whole answer, its ten header lines included.
    TStringList whole;
    whole.Reserve(answer.Count() + 10);
    for (int i = 0; i < 10; ++i)
        whole.Append(std::string());
    for (int i = 0; i < answer.Count(); ++i)
        whole.AddObject(answer.TakeString(i), answer.Objects(i));
    ParseRecordAnswer(std::move(whole), record);
    if (record[0] == "-605")
        record.AddObject("-605", mfn);
    if (record[0] == "0" && !lock) {
        int status = 0;
        // A status that is not a number of 0 or more is the reader's failure marker.
        if (tryStrToInt(record[1], status) && status >= 0 && (status & kStatusLocked))
            record.Put(1, num(status & ~kStatusLocked));
    }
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
    const std::string wire = RecordToWireText(record);
    if (wire.empty())
        return refused();
    const int result =
        runCommand("D", lines({database, flag(lock), flag(actualize), wire}), answer);
    if (result != 1 || answer.Count() <= 1)
        return result;

    const std::string line = answer[1];
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) {
        record.Put(0, line);
        int code = 0;
        const bool isNumber = tryStrToInt(line, code);
        answer.Clear();
        answer.Append(isNumber ? num(code) : "-2222");
        return result;
    }
    const int mfn = StrToIntOrZero(std::string_view(line).substr(0, hash));
    const std::string status = line.substr(hash + 1);
    if (answer.Count() == 2) {
        record.Put(0, "0");
        record.Put(1, status);
        record.PutObject(1, mfn);
        int version = 1;
        if (!tryStrToInt(record[2], version))
            version = 1;
        record.Put(2, num(version + 1));
        return result;
    }

    TStringList copy;
    copy.SetText(DecodeLineBreaks(answer[2]));
    if (mfn == -608) {
        const int keptMfn = record.Objects(1);
        record.Clear();
        record.Append("-608");
        record.AddObject(status, keptMfn);
        answer.Clear();
        answer.Append("-608");
    } else {
        record.Clear();
        record.Append("0");
        record.AddObject(status, mfn);
    }
    for (const auto &item : copy) {
        const std::string_view text(item.text);
        const std::size_t h = text.find('#');
        const int object = StrToIntOrZero(text.substr(0, h));
        const std::string value(h == std::string_view::npos ? std::string_view()
                                                            : text.substr(h + 1));
        if (object == 0 && record.Count() >= 3)
            record.Put(2, value);
        else
            record.AddObject(value, object);
    }
    return result;
}

int RequestCorrectRecord(const std::string &database, bool flagOn, const std::string &program,
                         TStringList &record, bool firstOption, bool secondOption,
                         TStringList &answer) {
    if (requestRunning())
        return 7;
    std::string params = lines({database, flag(flagOn), program, RecordToWireText(record)});
    if (!firstOption)
        params += "\n*";
    if (!secondOption)
        params += "\n&";
    const int result = runCommand("J", params, answer);
    if (result != 1 || answer.Count() <= 1 || answer[0] != "0")
        return result;
    ClearRecordFields(record);
    TStringList fields;
    fields.SetText(DecodeLineBreaks(answer[1]));
    answer.Delete(1);
    splitAtHash(fields, 0, NoHash::NumberAsObject);
    for (int i = 0; i < fields.Count(); ++i) {
        record.AddObject(fields[i], fields.Objects(i));
        if (i == 0 && fields.Objects(0) == 0)
            record.Put(1, fields[0]);
    }
    return result;
}

int RequestFormatRecord(const std::string &database, int mfn, const std::string &format,
                        TStringList &answer) {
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
        splitAtHash(answer, 1, NoHash::NumberAsObject);
    return result;
}

int RequestFormatVirtualRecord(const std::string &database, const std::string &format,
                               const TStringList &record, TStringList &answer) {
    if (requestRunning())
        return 7;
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

int RequestTerms(const std::string &database, const std::string &startTerm, int count,
                 TStringList &answer) {
    return termsRequest("H", database, startTerm, count, nullptr, answer);
}

int RequestTermsFormatted(const std::string &database, const std::string &startTerm, int count,
                          const std::string &format, TStringList &answer) {
    return termsRequest("H", database, startTerm, count, &format, answer);
}

int RequestTermsBack(const std::string &database, const std::string &startTerm, int count,
                     TStringList &answer) {
    return termsRequest("P", database, startTerm, count, nullptr, answer);
}

int RequestTermsBackFormatted(const std::string &database, const std::string &startTerm, int count,
                              const std::string &format, TStringList &answer) {
    return termsRequest("P", database, startTerm, count, &format, answer);
}

int RequestPostings(const std::string &database, const std::string &term, int count, int first,
                    TStringList &answer) {
    const int result = runCommand("I", lines({database, num(count), num(first), "", term}), answer);
    if (result == 1 && first == 0) {
        for (int i = 1; i < answer.Count(); ++i) {
            const std::string &line = answer[i];
            const std::size_t hash = line.find('#');
            answer.Put(i, hash == std::string::npos ? std::string("0") : line.substr(0, hash));
        }
    }
    return result;
}

int RequestPostingsFull(const std::string &database, const std::string &term, int count, int first,
                        const std::string &format, TStringList &texts, TStringList &answer) {
    const int result =
        runCommand("I", lines({database, num(count), num(first), format, term}), answer);
    if (result == 7)
        return 7;
    texts.Clear();
    if (result != 1)
        return result;
    for (int i = 1; i < answer.Count(); ++i) {
        const std::string &line = answer[i];
        std::size_t end = std::string::npos;
        std::size_t from = 0;
        for (int part = 0; part < 4; ++part) {
            end = line.find('#', from);
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        if (end == std::string::npos) {
            texts.Clear();
            answer.Clear();
            answer.Append("-2222");
            return 2;
        }
        const int mfn = StrToIntOrZero(std::string_view(line).substr(0, line.find('#')));
        texts.AddObject(line.substr(end + 1), mfn);
        answer.Put(i, line.substr(0, end));
    }
    return result;
}

int RequestPostingsForTerms(const std::string &database, const TStringList &terms,
                            TStringList &answer) {
    std::string params = lines({database, "0", "0", ""});
    for (const auto &item : terms) {
        params += '\n';
        params += item.text;
    }
    const int result = runCommand("I", params, answer);
    if (result == 1)
        splitAtHash(answer, 1, NoHash::KeepText);
    return result;
}

int RequestSearch(const std::string &database, const std::string &expression, int count, int first,
                  const std::string &format, TStringList &answer) {
    const int result =
        runCommand("K", lines({database, expression, num(count), num(first), format}), answer);
    if (result == 1)
        splitAtHash(answer, 2, NoHash::NumberAsObject);
    return result;
}

int RequestSearchEx(const std::string &database, const std::string &expression, int count,
                    int first, const std::string &format, int minMfn, int maxMfn,
                    const std::string &sequential, TStringList &answer) {
    const int result = runCommand("K",
                                  lines({database, expression, num(count), num(first), format,
                                         num(minMfn), num(maxMfn), sequential}),
                                  answer);
    if (result == 1)
        splitAtHash(answer, 2, NoHash::NumberAsObject);
    return result;
}

int RequestReadTextFile(const std::string &pathCode, const std::string &database,
                        const std::string &name, TStringList &answer) {
    const int result = runCommand("L", pathCode + '.' + database + '.' + name, answer);
    if (result == 1)
        decodeFileAnswer(answer);
    return result;
}

int RequestReadTextFiles(const TStringList &references, TStringList &answer) {
    return runCommand("L", references.Join("\n"), answer);
}

int RequestReadBinaryFile(const std::string &pathCode, const std::string &database,
                          const std::string &name, std::string &bytes, TStringList &answer) {
    const int result = runCommand("L", pathCode + '.' + database + ".@" + name, answer);
    if (result == 1)
        bytes = binaryPart();
    return result;
}

int RequestReadBinaryFileEx(const std::string &pathCode, const std::string &secondPathCode,
                            const std::string &database, const std::string &name,
                            std::string &bytes, TStringList &answer) {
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
        decodeFileAnswer(answer);
    return result;
}

int RequestListFilesEx(const std::string &pathCode, const std::string &folder,
                       const std::string &database, const TStringList *masks, TStringList &answer) {
    if (!masks || masks->IsEmpty() || folder.find('.') != std::string::npos)
        return 0;
    std::string quoted;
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
        params += pathCode + quoted + '.' + database + '.' + (*masks)[i];
    }
    return runCommand("!", params, answer);
}

int RequestGlobalCorrection(const std::string &database, bool actualize, const std::string &program,
                            const std::string &query, int number1, int number2,
                            const std::string &text, const TStringList &mfns, bool firstOption,
                            bool secondOption, TStringList &answer) {
    std::string params =
        lines({database, flag(actualize), program, query, num(number1), num(number2), text,
               recordPart(query, mfns, RangeLines::AtMostFour)});
    if (!firstOption)
        params += "\n*";
    if (!secondOption)
        params += "\n&";
    return runCommand("5", params, answer);
}

int RequestTableOutput(const std::string &database, const std::string &table,
                       const std::string &titleLines, const std::string &text,
                       const std::string &query, int number1, int number2, const std::string &text2,
                       const TStringList &mfns, TStringList &answer) {
    return runCommand("7",
                      lines({database, table, titleLines, text, query, num(number1), num(number2),
                             text2, recordPart(query, mfns, RangeLines::ExactlyTwo)}),
                      answer);
}
