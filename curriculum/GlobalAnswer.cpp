/*
 * Turns the server's answer to a global correction into a protocol and a count of changed records.
 * ParseGlobalCorrectionAnswer splits every line after the first on '#' twice. The unconverted
 * items feed the follow-up texts. The 8-bit items are read by key with itemValue and, when
 * GBL_ERROR is set, explained by errorText. For each record a full line and a shorter alternative
 * are built side by side, and the caller's flags choose between them. GlobalCorrectionRefused
 * works on its own, from the request's result and the first answer line.
 */
#include "curriculum/GlobalAnswer.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"
#include "curriculum/CurriculumData.h"

namespace {

std::string message(int n) {
    return MessageTable().Line(n);
}

// The value of the first item that begins with the key ("KEY=value"); found
// tells whether there is one.
std::string itemValue(const TStringList &items, const std::string &key, bool &found) {
    // The value starts after the key and its '=': for the item "MFN=12" and key "MFN", substr(4)
    // gives "12".
    const int at = IndexOfKeyLine(items, key + "=");
    found = at >= 0;
    return found ? items[at].substr(key.size() + 1) : std::string();
}

// For callers that need only the value; a missing key and an empty value both give an empty
// string.
std::string itemValue(const TStringList &items, const std::string &key) {
    bool found = false;
    return itemValue(items, key, found);
}

// A value without "@@@" is a single return code, mapped to a message, and any other code is shown
// after a generic prefix; a non-numeric value reads as 0 and takes the default. A value with "@@@"
// is a list of KEY=value parts, each recognised key adding its text. operatorIndex is set only
// when hasIndex reports an IND_ERROR part.
std::string errorText(const std::string &value, int &operatorIndex, bool &hasIndex) {
    if (value.find("@@@") == std::string::npos) {
        const int code = StrToIntOrZero(value);
        switch (code) {
        case -608:
            return Utf8ToAnsiText("Несовпадение версий записи");
        case -605:
            return message(308);
        case -603:
            return message(302);
        case -602:
            return message(768);
        case -140:
            return message(276);
        default:
            return Utf8ToAnsiText("Ошибка глобальной: ") + value;
        }
    }
    TStringList parts;
    std::string rest = value;
    // "A@@@B@@@C" gives A, B and C; the last piece is appended after the loop, so a trailing "@@@"
    // leaves an empty last part.
    for (std::size_t at; (at = rest.find("@@@")) != std::string::npos;) {
        parts.Append(rest.substr(0, at));
        rest = rest.substr(at + 3);
    }
    parts.Append(rest);
    std::string text;
    if (IndexOfKeyLine(parts, "-603") >= 0)
        text += " " + message(471);
    bool found = false;
    std::string part = itemValue(parts, "FORMAT_ERROR", found);
    if (found)
        text += message(580) + ": " + part;
    const std::pair<const char *, const char *> labelled[] = {
        {"NEWREC_ERROR", " Ошибка новой записи: "},
        {"RECREAD_ERROR", " Ошибка чтения записи: "},
        {"DBN_ERROR", " Ошибка базы данных: "},
        {"PARAM_ERROR", " Ошибка в параметрах задания: "},
        {"REP_ERROR", " Ошибка номера повторения: "},
        {"MET_ERROR", " Ошибка номера метки: "},
    };
    // Labels are added in this table's order, not in the order of the parts.
    for (const auto &[key, label] : labelled) {
        part = itemValue(parts, key, found);
        if (found)
            text += Utf8ToAnsiText(label) + part;
    }
    part = itemValue(parts, "IND_ERROR", hasIndex);
    // IND_ERROR=7 gives operator index 2.
    if (hasIndex)
        operatorIndex = StrToIntOrZero(part) - 5;
    return text;
}

} // namespace

int ParseGlobalCorrectionAnswer(const TStringList &answer, TStringList *protocol,
                                TStringList *followUps, bool alternative, bool full) {
    if (protocol)
        protocol->Clear();
    // An empty answer returns 0 and leaves protocol empty, without even the header line.
    if (answer.IsEmpty())
        return 0;
    // A placeholder holding the server's first line; Put at the end rewrites it with the count.
    if (protocol)
        protocol->Append(message(740) + " " + answer[0]);
    int changed = 0;
    for (int n = 1; n < answer.Count(); ++n) {
        TStringList received;
        // This unconverted split serves only the follow-up texts; a line without items is skipped
        // before anything is read.
        received.SetDelimited(answer[n], '#');
        if (received.IsEmpty())
            continue;
        TStringList items;
        items.SetDelimited(Utf8ToAnsiText(answer[n]), '#');
        // The server writes the job's lines last: an item after them that
        // reads like the server's own (a write error) is a value's text.
        for (int i = 0; i < items.Count(); ++i)
            if (asciiUpperCase(items[i].substr(0, 13)) == "GBL_PROTOCOL=") {
                while (items.Count() > i)
                    items.Delete(items.Count() - 1);
                break;
            }

        std::string error;
        int operatorIndex = 0;
        bool hasIndex = false;
        const std::string gblError = itemValue(items, "GBL_ERROR");
        if (!gblError.empty())
            error = errorText(gblError, operatorIndex, hasIndex);
        bool hasDbn = false, hasMfn = false, hasAutoin = false, hasFlc = false, hasUpdate = false,
             hasUpduf = false;
        const std::string dbn = itemValue(items, "DBN", hasDbn);
        const std::string mfn = itemValue(items, "MFN", hasMfn);
        const std::string status = itemValue(items, "STATUS");
        std::string autoin = itemValue(items, "AUTOIN", hasAutoin);
        // AUTOIN=-5555 counts as absent, so it adds no input error and does not keep the line
        // below.
        if (hasAutoin && autoin == "-5555") {
            hasAutoin = false;
            autoin.clear();
        }
        const std::string flc = itemValue(items, "FLC", hasFlc);
        const std::string update = itemValue(items, "UPDATE", hasUpdate);
        const std::string upduf = itemValue(items, "UPDUF", hasUpduf);
        if (followUps)
            for (const auto &item : received) {
                if (asciiUpperCase(item.text.substr(0, 13)) != "GBL_PROTOCOL=")
                    continue;
                // Every part of the job's protocol repeats the item's key.
                const std::string &texts = item.text;
                // "GBL_PROTOCOL=a@@@GBL_PROTOCOL=b" appends "a" and "b"; when end is npos, substr
                // takes the rest, and a part of 13 characters or fewer appends an empty text.
                for (std::size_t at = 0;;) {
                    const std::size_t end = texts.find("@@@", at);
                    const std::string text = texts.substr(at, end - at);
                    followUps->Append(text.size() > 13 ? text.substr(13) : std::string());
                    if (end == std::string::npos)
                        break;
                    at = end + 3;
                }
            }

        std::string line;
        std::string base;
        std::string alt;
        if (hasDbn)
            line = message(67) + " " + dbn;
        // base holds the record's heading alone, and alt collects only the problem texts, so alt
        // differs from base only when something was reported.
        if (hasMfn) {
            if (mfn != "0")
                line += ": MFN " + mfn;
            else if (hasUpdate && update == "0")
                line += Utf8ToAnsiText(": создана новая запись");
            base = alt = line;
            if (hasAutoin && autoin != "0") {
                const std::string add = Utf8ToAnsiText(": ошибка автоввода: ") + autoin;
                line += add;
                alt += add;
            }
            if (hasUpdate && update != "0") {
                const std::string add = Utf8ToAnsiText(": ошибка при записи: ") + update;
                line += add;
                alt += add;
            }
            // A record is counted as changed only with UPDATE=0 and a non-zero MFN. Message 694
            // goes to the full line only, so it never makes alt differ from base.
            if (hasUpdate && update == "0") {
                if (hasFlc && flc != "0") {
                    line += " " + flc + ". ";
                    alt += " " + flc + ". ";
                }
                // Bit 1 of STATUS decides: STATUS=3 adds message 471, STATUS=2 does not.
                if (StrToIntOrZero(status) & 1) {
                    line += ":  " + message(471);
                    alt += ":  " + message(471);
                }
                if (mfn != "0") {
                    line += ": " + message(694);
                    if (hasUpduf && upduf != "0") {
                        const std::string add =
                            Utf8ToAnsiText(": ошибка при актуализации: ") + upduf;
                        line += add;
                        alt += add;
                    }
                    ++changed;
                }
            }
            // A record with no UPDATE, no error and no input code gets no line, even when full is
            // set.
            if (!hasUpdate && error.empty() && !hasAutoin)
                line.clear();
        }
        if (!error.empty()) {
            const std::string add =
                " (" + error +
                (hasIndex ? Utf8ToAnsiText(", индекс оператора ") + std::to_string(operatorIndex)
                          : std::string()) +
                ")";
            line += add;
            // A record the job failed on is a problem like any other, and a
            // line without an MFN (a job the server could not run) has no
            // shorter form: both always get their line.
            alt = hasMfn ? alt + add : line;
        }
        if (!protocol)
            continue;
        // full wins over alternative; with neither, no record line is added. The comparison
        // ignores case in the 8-bit code page.
        std::string chosen;
        if (full)
            chosen = line;
        else if (alternative && cp1251UpperCase(alt) != cp1251UpperCase(base))
            chosen = alt;
        if (!chosen.empty())
            protocol->AddObject(chosen, StrToIntOrZero(mfn));
    }
    if (protocol)
        protocol->Put(0, message(740) + " " + std::to_string(changed));
    return changed;
}

bool GlobalCorrectionRefused(int result, const TStringList &answer, std::string &why) {
    int code = 0;
    if (result != 1)
        why = Utf8ToAnsiText("запрос не выполнен (код " + std::to_string(result) + ")");
    else if (answer.IsEmpty() || !tryStrToInt(answer[0], code))
        why = Utf8ToAnsiText("ответ сервера не прочитан");
    else if (code < 0)
        why = Utf8ToAnsiText("отказ сервера (код " + std::to_string(code) + ")");
    else
        why.clear();
    return !why.empty();
}
