/*
 * Turns the server's answer to a global correction into protocol lines for display and into the
 * job's own lines. Each answer line after the first is split at "#". Items up to the first
 * GBL_PROTOCOL item are read by readItem into a TRecordItems. Everything from that item to the end
 * of the line stays whole and is split at "@@@" into job lines. The values read then build a full
 * line and a short line, one of which goes to Lines with the MFN as its object, while errorText
 * turns GBL_ERROR or FORMAT_ERROR values into readable text.
 */
#include "GlobalCorrectionProtocol.h"

#include "common/Codecs.h"
#include "common/MessageTable.h"

#include <vector>

namespace {

// Compares without regard to case by upper-casing both sides in code page 1251, so "mfn=12" starts
// with the key "MFN=".
bool startsWithKey(std::string_view textToTest, std::string_view prefix) {
    if (textToTest.size() < prefix.size())
        return false;
    return cp1251UpperCase(textToTest.substr(0, prefix.size())) == cp1251UpperCase(prefix);
}

// Splits at every occurrence and keeps empty parts: "a##b" at "#" gives "a", "", "b", a trailing
// separator gives a final empty part, and empty text gives one empty part. The views point into
// textToSplit, which must outlive them.
std::vector<std::string_view> splitAtSeparator(std::string_view textToSplit,
                                               std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = textToSplit.find(separator, from);
        if (at == std::string_view::npos) {
            parts.push_back(textToSplit.substr(from));
            return parts;
        }
        parts.push_back(textToSplit.substr(from, at - from));
        // The search goes on past the separator, so it advances only while the separator is
        // non-empty.
        from = at + separator.size();
    }
}

// The error texts of a single error code.
std::string codeErrorText(std::string_view value) {
    // Five codes map to fixed texts, four of them from the message table; any other value is shown
    // as it came, after a generic prefix.
    switch (StrToIntOrZero(value)) {
    case -608:
        return Utf8ToAnsiText("Несовпадение версий записи");
    case -605:
        return MessageTable().Line(308);
    case -603:
        return MessageTable().Line(302);
    case -602:
        return MessageTable().Line(768);
    case -140:
        return MessageTable().Line(276);
    default:
        return Utf8ToAnsiText("Ошибка глобальной: ") + std::string(value);
    }
}

// The error text of a GBL_ERROR (or FORMAT_ERROR) value, and the index of the
// statement that failed when the value names one (empty otherwise).
std::string errorText(std::string_view value, std::string &operatorIndex) {
    // Cleared first, so an index from an earlier answer line never stays with a line that names
    // none.
    operatorIndex.clear();
    if (value.empty())
        return {};
    // A value without "@@@" is a bare code.
    if (value.find("@@@") == std::string_view::npos)
        return codeErrorText(value);
    const std::vector<std::string_view> parts = splitAtSeparator(value, "@@@");
    // Finds the first part that starts with the key and sets rest to what follows it; later parts
    // with the same key are ignored.
    auto part = [&parts](std::string_view key, std::string_view &rest) {
        for (std::string_view p : parts)
            if (startsWithKey(p, key)) {
                rest = p.substr(key.size());
                return true;
            }
        return false;
    };
    std::string error;
    std::string_view rest;
    if (part("-603", rest))
        error += " " + MessageTable().Line(471);
    if (part("FORMAT_ERROR=", rest))
        error += MessageTable().Line(580) + ": " + std::string(rest);
    struct Labelled {
        const char *key;
        const char *label;
    };
    static const Labelled labelled[] = {
        {"NEWREC_ERROR=", " Ошибка новой записи: "},
        {"RECREAD_ERROR=", " Ошибка чтения записи: "},
        {"DBN_ERROR=", " Ошибка базы данных: "},
        {"PARAM_ERROR=", " Ошибка в параметрах задания: "},
        {"REP_ERROR=", " Ошибка номера повторения: "},
        {"MET_ERROR=", " Ошибка номера метки: "},
    };
    // The labelled errors are appended in this table's order, not in the order the server wrote
    // them.
    for (const Labelled &l : labelled)
        if (part(l.key, rest))
            error += Utf8ToAnsiText(l.label) + std::string(rest);
    int index = 0;
    // The statement index is the IND_ERROR number less 5: "IND_ERROR=12" gives "7". A value that
    // does not parse leaves the index empty.
    if (part("IND_ERROR=", rest) && tryStrToInt(rest, index))
        operatorIndex = std::to_string(index - 5);
    // Empty when the value holds "@@@" but none of the keys above.
    return error;
}

// The items of one answer line.
struct TRecordItems {
    // Values in code page 1251, each without its key; an item the line lacks leaves its field
    // empty.
    std::string Error, FormatError, Dbn, Mfn, Status, Autoin, Flc, Update, Upduf;
    // Set when GBL_ERROR was read, even with an empty value, so that errorText uses it in place of
    // FORMAT_ERROR.
    bool HasError = false;
    // Set by any known key or by a GBL_PROTOCOL item; a line with neither is reported as not
    // parsed.
    bool Known = false;
    // The keys already read (a bit each, in the order of readItem's table).
    unsigned seen = 0;
};

// Key: the first item of a known key, stored. Protocol: a GBL_PROTOCOL item. Unknown: an item with
// "=" that no key names. NoEquals: an item without "=". Repeated: a known key seen before.
enum class TItemKind { Key, Protocol, Unknown, NoEquals, Repeated };

// Reads one item (decoded to code page 1251) into the record's values. The
// first item of a key holds its value: the server writes its own items
// before the job's protocol, where a value that held "#" may make more.
TItemKind readItem(std::string_view item, TRecordItems &record) {
    struct Key {
        const char *name;
        std::string TRecordItems::*value;
    };
    // Bit k of TRecordItems::seen belongs to entry k, so the order here fixes the bits; the nine
    // keys fit in an unsigned.
    static const Key keys[] = {
        {"GBL_ERROR=", &TRecordItems::Error}, {"FORMAT_ERROR=", &TRecordItems::FormatError},
        {"DBN=", &TRecordItems::Dbn},         {"MFN=", &TRecordItems::Mfn},
        {"STATUS=", &TRecordItems::Status},   {"AUTOIN=", &TRecordItems::Autoin},
        {"FLC=", &TRecordItems::Flc},         {"UPDATE=", &TRecordItems::Update},
        {"UPDUF=", &TRecordItems::Upduf},
    };
    // Checked before the keys, so an item without "=" is never matched to a key.
    if (item.find('=') == std::string_view::npos)
        return TItemKind::NoEquals;
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        const Key &key = keys[k];
        if (!startsWithKey(item, key.name))
            continue;
        // A repeated key keeps the first value and marks the line as having a stray item.
        if (record.seen & (1u << k))
            return TItemKind::Repeated;
        record.seen |= 1u << k;
        // The value is the rest of the item: "MFN=17" stores "17".
        record.*key.value = std::string(item.substr(std::string_view(key.name).size()));
        if (key.value == &TRecordItems::Error)
            record.HasError = true;
        record.Known = true;
        return TItemKind::Key;
    }
    if (startsWithKey(item, "GBL_PROTOCOL=")) {
        record.Known = true;
        return TItemKind::Protocol;
    }
    return TItemKind::Unknown;
}

// The job's own protocol lines of a GBL_PROTOCOL item: its parts between
// "@@@" each repeat the key, which is dropped. A part that is the key alone
// is an empty line the job wrote, and is kept as one.
void addJobLines(std::string_view item, std::vector<std::string> &jobLines) {
    // Example: "GBL_PROTOCOL=a@@@GBL_PROTOCOL=@@@GBL_PROTOCOL=b" gives "a", "" and "b". A part
    // without the key is kept whole. The item is not decoded, so the lines stay UTF-8.
    static constexpr std::string_view key = "GBL_PROTOCOL=";
    for (std::string_view part : splitAtSeparator(item, "@@@")) {
        if (startsWithKey(part, key))
            part.remove_prefix(key.size());
        jobLines.emplace_back(part);
    }
}

// Needs both a successful parse and digits only: "+5" and " 5" fail, while "007" passes as 7.
bool isMfn(const std::string &mfn, int &number) {
    return tryStrToInt(mfn, number) && number >= 0 &&
           mfn.find_first_not_of("0123456789") == std::string::npos;
}

// True for any value other than empty and the literal "0"; "00" counts as set.
bool setAndNotZero(const std::string &value) {
    return !value.empty() && value != "0";
}

} // namespace

// Runs the per-record parse, then appends every record's parts in answer order. JobLines is only
// appended to.
int ParseGlobalCorrectionProtocol(const TStringList &Answer, TStringList *Lines,
                                  TStringList &JobLines, bool FullLines, bool ShortLines) {
    std::vector<TRecordProtocol> records;
    const int changed =
        ParseGlobalCorrectionProtocol(Answer, Lines, records, FullLines, ShortLines);
    for (const TRecordProtocol &record : records)
        for (const std::string &part : record.Parts)
            JobLines.Append(part);
    return changed;
}

int ParseGlobalCorrectionProtocol(const TStringList &Answer, TStringList *Lines,
                                  std::vector<TRecordProtocol> &Records, bool FullLines,
                                  bool ShortLines) {
    // Lines is emptied even when the answer is empty, so an empty answer leaves no summary line.
    if (Lines)
        Lines->Clear();
    if (Answer.IsEmpty())
        return 0;
    const std::string summary = MessageTable().Line(740) + " ";
    if (Lines)
        Lines->Append(summary + Answer[0]);
    auto problem = [Lines](const char *what, std::string_view detail) {
        if (Lines)
            Lines->Append(Utf8ToAnsiText(what) + std::string(detail));
    };
    int changed = 0;
    for (int i = 1; i < Answer.Count(); ++i) {
        const std::string &line = Answer[i];
        if (line.empty())
            continue;
        TRecordItems record;
        TRecordProtocol protocol;
        std::vector<std::string> badItems;
        // The items are views into line; the span taken at 227 depends on that.
        const std::vector<std::string_view> items = splitAtSeparator(line, "#");
        // Each item is decoded to code page 1251 before it is matched. Only items without "=" are
        // kept for their own problem line; the other stray kinds just set StrayItem.
        auto read = [&](std::size_t at) {
            std::string decoded = Utf8ToAnsiText(items[at]);
            switch (readItem(decoded, record)) {
            case TItemKind::NoEquals:
                badItems.push_back(std::move(decoded));
                protocol.StrayItem = true;
                break;
            case TItemKind::Unknown:
            case TItemKind::Repeated:
            case TItemKind::Protocol:
                protocol.StrayItem = true;
                break;
            case TItemKind::Key:
                break;
            }
        };
        // The server writes its own items first and the job's lines (the
        // first GBL_PROTOCOL item) last: from there to the end of the line
        // every "#" is a value's, and an item after it that reads like the
        // server's (a write error, another MFN) is text of the job's lines,
        // joined again with "#".
        std::size_t first = 0;
        while (first < items.size() &&
               !startsWithKey(Utf8ToAnsiText(items[first]), "GBL_PROTOCOL="))
            read(first++);
        // A line with a GBL_PROTOCOL item counts as known even when nothing comes before it.
        if (first < items.size()) {
            record.Known = true;
            // Cut is true when more "#"-separated items follow the GBL_PROTOCOL item, i.e. a "#"
            // stood in the job's text.
            protocol.Cut = first + 1 < items.size();
            // Spans from the start of that item to the end of the line, so the "#" between later
            // items comes back: "MFN=3#GBL_PROTOCOL=a#b" gives "GBL_PROTOCOL=a#b", and Parts gets
            // "a#b".
            const std::string_view jobText(
                items[first].data(),
                static_cast<std::size_t>(line.data() + line.size() - items[first].data()));
            addJobLines(jobText, protocol.Parts);
        }
        // addJobLines always adds at least one part, so every line with a GBL_PROTOCOL item gives
        // a record. This happens before the MFN check, so a line with a bad MFN still gives one,
        // with Mfn 0.
        if (!protocol.Parts.empty()) {
            int mfn = 0;
            protocol.Mfn = isMfn(record.Mfn, mfn) ? mfn : 0;
            protocol.Dbn = record.Dbn;
            Records.push_back(std::move(protocol));
        }
        if (!record.Known) {
            problem("Строка ответа сервера не разобрана: ", Utf8ToAnsiText(line));
            continue;
        }
        // Items without "=" are reported, but the line is still read.
        for (const std::string &item : badItems)
            problem("Элемент ответа сервера без \"=\": ", item);
        int mfnNumber = 0;
        // A line whose MFN is not plain digits is reported raw and never counted. A line without
        // an MFN keeps mfnNumber 0 as its object.
        if (!record.Mfn.empty() && !isMfn(record.Mfn, mfnNumber)) {
            problem("Неверный MFN в ответе сервера: ", Utf8ToAnsiText(line));
            continue;
        }
        std::string operatorIndex;
        const std::string error =
            errorText(record.HasError ? record.Error : record.FormatError, operatorIndex);
        // An AUTOIN of -5555 is emptied, so it adds no autoin text and does not keep the full line
        // at 298.
        if (StrToIntOrZero(record.Autoin) == -5555)
            record.Autoin.clear();
        const bool withMfn = !record.Mfn.empty();

        std::string full;
        std::string shortLine;
        std::string location;
        if (!record.Dbn.empty())
            full = MessageTable().Line(67) + " " + record.Dbn;
        if (withMfn) {
            // MFN "0" names no record, so no MFN is shown; with UPDATE "0" the new-record text is
            // added.
            if (record.Mfn != "0")
                full += ": MFN " + record.Mfn;
            else if (record.Update == "0")
                full += Utf8ToAnsiText(": создана новая запись");
            // location is the record's name before any result.
            location = full;
            // The short line starts with only the error text; the record's name goes to the full
            // line.
            shortLine = error;
            if (setAndNotZero(record.Autoin)) {
                const std::string add = Utf8ToAnsiText(": ошибка автоввода: ") + record.Autoin;
                full += add;
                shortLine += add;
            }
            if (record.Update == "0") {
                if (setAndNotZero(record.Flc)) {
                    const std::string add = " " + record.Flc + ". ";
                    full += add;
                    shortLine += add;
                }
                // Bit 0 of STATUS adds message 471 to both lines.
                if (StrToIntOrZero(record.Status) & 0x1) {
                    const std::string add = ":  " + MessageTable().Line(471);
                    full += add;
                    shortLine += add;
                }
                // Only a record with a non-zero MFN is counted: MFN "12" with UPDATE "0" adds 1,
                // MFN "0" with UPDATE "0" adds nothing.
                if (record.Mfn != "0") {
                    full += ": " + MessageTable().Line(694);
                    if (setAndNotZero(record.Upduf)) {
                        const std::string add =
                            Utf8ToAnsiText(": ошибка при актуализации: ") + record.Upduf;
                        full += add;
                        shortLine += add;
                    }
                    ++changed;
                }
            } else if (!record.Update.empty()) {
                const std::string add = Utf8ToAnsiText(": ошибка при записи: ") + record.Update;
                full += add;
                shortLine += add;
            } else if (error.empty() && record.Autoin.empty()) {
                full.clear();
            }
        }
        // The error text goes to the full line here; the short line already starts with it.
        if (!error.empty()) {
            full += " (" + error;
            if (!operatorIndex.empty())
                full += Utf8ToAnsiText(", индекс оператора ") + operatorIndex;
            full += ")";
        }
        // Without an MFN (a job the server could not run) there is no record
        // to point at: the short line is the whole line, so that it is seen.
        if (!withMfn)
            shortLine = full;
        // Without Lines the loop only counts.
        if (!Lines)
            continue;
        std::string add;
        // FullLines wins over ShortLines. An empty add appends nothing, so a short line that
        // carries no text is skipped.
        if (FullLines)
            add = full;
        else if (ShortLines && compareTextCp1251(shortLine, location) != 0)
            add = shortLine;
        if (!add.empty())
            Lines->AddObject(std::move(add), mfnNumber);
    }
    if (Lines)
        Lines->Put(0, summary + std::to_string(changed));
    return changed;
}

std::string ReplaceSeparatorByLineBreak(std::string_view textIn, std::string_view separator) {
    // An empty separator is returned as it is, since splitAtSeparator advances by the separator's
    // size.
    if (separator.empty())
        return std::string(textIn);
    std::string out;
    const std::vector<std::string_view> parts = splitAtSeparator(textIn, separator);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // CR LF goes between parts only: "a|b|" at "|" gives "a", CR LF, "b", CR LF and no more.
        if (i > 0)
            out += "\r\n";
        out += parts[i];
    }
    return out;
}

int IndexOfPrefix(const TStringList &list, std::string_view key) {
    // Uses the same code page 1251 upper-casing as the answer's keys, so "gbl_error=" matches
    // "GBL_ERROR=".
    for (int i = 0; i < list.Count(); ++i)
        if (startsWithKey(list[i], key))
            return i;
    return -1;
}
