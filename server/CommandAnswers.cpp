#include "CommandAnswers.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

#include <string>
#include <string_view>

namespace {

// What splitAtHash does with a line that holds no "#".
enum class NoHash { NumberAsObject, KeepText };

// "n#text" becomes text with object n; a line without "#" either becomes an
// empty text with the line as a number for its object, or keeps its text with
// object 0.
void splitAtHash(TStringList &list, int from, NoHash noHash) {
    for (int i = from; i < list.Count(); ++i) {
        // The line is copied because Put replaces the item while substrings of it are still taken.
        const std::string line = list[i];
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            list.Put(i, line.substr(hash + 1));
            // Only the first "#" splits: "12#a#b" gives text "a#b" with object 12.
            list.PutObject(i, StrToIntOrZero(std::string_view(line).substr(0, hash)));
        } else if (noHash == NoHash::NumberAsObject) {
            list.Put(i, std::string());
            list.PutObject(i, StrToIntOrZero(line));
        } else {
            list.PutObject(i, 0);
        }
    }
}

} // namespace

void readTermsAnswer(TStringList &answer) {
    splitAtHash(answer, 1, NoHash::KeepText);
}

void readFormattedRecordsAnswer(TStringList &answer) {
    splitAtHash(answer, 1, NoHash::NumberAsObject);
}

void readSearchAnswer(TStringList &answer) {
    splitAtHash(answer, 2, NoHash::NumberAsObject);
}

void readPostingMfnsAnswer(TStringList &answer) {
    // "15#3#1#2" becomes "15"; everything from the first "#" on is dropped.
    for (int i = 1; i < answer.Count(); ++i) {
        const std::string &line = answer[i];
        const std::size_t hash = line.find('#');
        answer.Put(i, hash == std::string::npos ? std::string("0") : line.substr(0, hash));
    }
}

int readPostingsFullAnswer(TStringList &answer, TStringList &texts) {
    texts.Clear();
    for (int i = 1; i < answer.Count(); ++i) {
        const std::string &line = answer[i];
        std::size_t end = std::string::npos;
        std::size_t from = 0;
        // Walks to the fourth "#"; end stays npos when the line has fewer. "7#200#1#3#Title"
        // leaves "7#200#1#3" in the answer and adds "Title" with object 7 to texts.
        for (int part = 0; part < 4; ++part) {
            end = line.find('#', from);
            if (end == std::string::npos)
                break;
            from = end + 1;
        }
        // One short line discards all texts gathered so far and the whole answer.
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
    return 1;
}

void readRecordAnswer(TStringList &answer, int mfn, bool lock, TStringList &record) {
    // The record reader expects the whole answer, its ten header lines included.
    TStringList whole;
    whole.Reserve(answer.Count() + 10);
    for (int i = 0; i < 10; ++i)
        whole.Append(std::string());
    for (int i = 0; i < answer.Count(); ++i)
        whole.AddObject(answer.TakeString(i), answer.Objects(i));
    ParseRecordAnswer(std::move(whole), record);
    // A -605 result also gets a line with the requested MFN as its object.
    if (record[0] == "-605")
        record.AddObject("-605", mfn);
    // Only a status read as a number of 0 or more has the locked bit cleared; a read done for a
    // lock keeps it.
    if (record[0] == "0" && !lock) {
        int status = 0;
        // A status that is not a number of 0 or more is the reader's failure marker.
        if (tryStrToInt(record[1], status) && status >= 0 && (status & kStatusLocked))
            record.Put(1, std::to_string(status & ~kStatusLocked));
    }
}

void readWriteRecordAnswer(TStringList &answer, TStringList &record) {
    // An answer holding only the return code leaves the record untouched.
    if (answer.Count() <= 1)
        return;
    const std::string line = answer[1];
    const std::size_t hash = line.find('#');
    if (hash == std::string::npos) {
        record.Put(0, line);
        int code = 0;
        const bool isNumber = tryStrToInt(line, code);
        answer.Clear();
        answer.Append(isNumber ? std::to_string(code) : "-2222");
        return;
    }
    const int mfn = StrToIntOrZero(std::string_view(line).substr(0, hash));
    const std::string status = line.substr(hash + 1);
    // With no copy of the record, status and MFN are set and the version goes up by one, e.g. "3"
    // becomes "4"; a version that is not a number counts as 1 and becomes "2".
    if (answer.Count() == 2) {
        record.Put(0, "0");
        record.Put(1, status);
        record.PutObject(1, mfn);
        int version = 1;
        if (!tryStrToInt(record[2], version))
            version = 1;
        record.Put(2, std::to_string(version + 1));
        return;
    }

    TStringList copy;
    copy.SetText(DecodeLineBreaks(answer[2]));
    // The MFN already in the record is read before Clear, so a -608 record keeps it as the object
    // of its status line; the answer becomes "-608" too.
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
}

void readCorrectRecordAnswer(TStringList &answer, TStringList &record) {
    // Only an accepted code "0" with a record line after it changes the record.
    if (answer.Count() <= 1 || answer[0] != "0")
        return;
    ClearRecordFields(record);
    TStringList fields;
    // The decoded record line is removed from the answer, leaving the return code and any lines
    // after it.
    fields.SetText(DecodeLineBreaks(answer[1]));
    answer.Delete(1);
    splitAtHash(fields, 0, NoHash::NumberAsObject);
    for (int i = 0; i < fields.Count(); ++i) {
        record.AddObject(fields[i], fields.Objects(i));
        if (i == 0 && fields.Objects(0) == 0)
            record.Put(1, fields[0]);
    }
}

void readFileAnswer(TStringList &answer) {
    if (answer.IsEmpty())
        return;
    const std::string text = DecodeLineBreaks(answer[0]);
    answer.SetText(text);
}

void readLoginAnswer(TStringList &answer) {
    int code = -1;
    if (tryStrToInt(answer[0], code) && code == 0 && answer.Count() > 1)
        answer.Delete(1);
}
