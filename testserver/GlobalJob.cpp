/*
 * Parses a global-correction job's text into a flat list of statements and runs that list over one
 * record list at a time. jobLinesFromText turns the text as sent into lines. GlobalJob::parse
 * skips the parameter entries, reads each operator together with its fixed count of following
 * lines, and links each IF to its FI by index. run then works through the statements on a copy of
 * the record, calling the caller's format runner and merger, and writes the copy back only when
 * every statement succeeds. Field lines carry their tag as the list object and come after four
 * head lines.
 */
#include "GlobalJob.h"
#include "TextTrim.h"

#include "common/Codecs.h"
#include "common/RecordList.h"

#include <QStringDecoder>
#include <algorithm>

namespace kvts {

namespace {

// Upper bound for the tags that ADD, DEL, REP and MERGE accept.
constexpr int kMaxTag = 65535;
// Field lines start at index 4: occurrencesOf looks only from here, and viewOfOccurrence always
// keeps these lines.
constexpr int kHeadLines = 4; // return code, status, version, GUID

// Decimal digits only, within the range of int.
bool decimal(const std::string &text, int &value) {
    // At most 10 digits, so std::stoll cannot throw (9999999999 fits a long long) and the INT_MAX
    // check below decides the range: "2147483647" passes, "2147483648" fails, and "007" gives 7.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const long long v = std::stoll(text);
    if (v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

JobError failure(const char *key, std::string text, int statement) {
    return JobError{key, std::move(text), statement};
}

// "tag" or "tag^code".
bool parseField(const std::string &spec, JobStatement &statement) {
    // With no caret, substr(0, npos) is the whole spec; "200^a" gives tag 200 and subfield 'a',
    // while "200^" and "200^ab" fail the length check below.
    const auto caret = spec.find('^');
    if (!decimal(spec.substr(0, caret), statement.tag) || statement.tag < 1 ||
        statement.tag > kMaxTag)
        return false;
    if (caret == std::string::npos)
        return true;
    if (spec.size() != caret + 2)
        return false;
    statement.subfield = spec[caret + 1];
    return true;
}

// The field lines of a tag: their indexes in the record list, in order.
std::vector<int> occurrencesOf(const TStringList &record, int tag) {
    // Only field lines are searched, so a head line whose object happens to equal the tag is never
    // counted.
    std::vector<int> at;
    for (int i = kHeadLines; i < record.Count(); ++i)
        if (record.Objects(i) == tag)
            at.push_back(i);
    return at;
}

// The occurrences a statement reaches: all of them, or the one it numbers.
std::vector<int> chosen(const TStringList &record, const JobStatement &statement) {
    std::vector<int> at = occurrencesOf(record, statement.tag);
    // Occurrence 0 reaches every occurrence; a number past the last one reaches none (e.g.
    // occurrence 3 with two occurrences), so the statement then does nothing.
    if (statement.occurrence == 0)
        return at;
    if (statement.occurrence > static_cast<int>(at.size()))
        return {};
    return {at[static_cast<std::size_t>(statement.occurrence - 1)]};
}

// The record as a statement's formats see it while they work on one
// occurrence: the other occurrences of its field are left out, so that "v68"
// is the occurrence at hand.
TStringList viewOfOccurrence(const TStringList &record, int line) {
    // Keeps the head lines and the lines of every other tag, and drops the lines of the same tag
    // except the one at line.
    TStringList view;
    const int tag = record.Objects(line);
    for (int i = 0; i < record.Count(); ++i)
        if (i < kHeadLines || record.Objects(i) != tag || i == line)
            view.AddObject(record[i], record.Objects(i));
    return view;
}

// Drops only lines with empty text; a line of spaces is kept.
std::vector<std::string> nonEmpty(const TStringList &lines) {
    std::vector<std::string> out;
    for (const auto &line : lines)
        if (!line.text.empty())
            out.push_back(line.text);
    return out;
}

// Where the first subfield with the code begins (its "^") and where it ends;
// codes compare without regard to case.
bool findSubfield(const std::string &field, char code, std::size_t &begin, std::size_t &end) {
    // The loop requires a character after each "^", so a trailing "^" ends the search. end is the
    // next "^" after the code, or the text's end.
    const unsigned char upper = cp1251Upper(static_cast<unsigned char>(code));
    for (std::size_t pos = field.find('^'); pos != std::string::npos && pos + 1 < field.size();
         pos = field.find('^', pos + 1)) {
        if (cp1251Upper(static_cast<unsigned char>(field[pos + 1])) == upper) {
            begin = pos;
            end = std::min(field.find('^', pos + 2), field.size());
            return true;
        }
    }
    return false;
}

// The field text with its subfield code set to the value (the first such
// subfield replaced in place, else appended); an empty value takes it out.
std::string withSubfield(const std::string &field, char code, const std::string &value) {
    // Example: field "^aX^bY", code 'b', value "Z" gives begin 3 and end 6, so the result is
    // "^aX^bZ" (the stored code keeps its own case); an empty value gives "^aX"; code 'c' with "Z"
    // gives "^aX^bY^cZ".
    std::size_t begin = 0, end = 0;
    if (!findSubfield(field, code, begin, end))
        return value.empty() ? field : field + "^" + code + value;
    if (value.empty())
        return field.substr(0, begin) + field.substr(end);
    return field.substr(0, begin + 2) + value + field.substr(end);
}

} // namespace

std::string JobError::item() const {
    // The answer's items are separated by "#": a "#" in the text would split it.
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '#', ' ');
    // The index is the statement number plus 5: statement 2 reports IND_ERROR=7, and the job head
    // (0) reports 5.
    return "GBL_ERROR=" + key + "=" + shown + "@@@IND_ERROR=" + std::to_string(statement + 5);
}

TStringList jobLinesFromText(const std::string &text) {
    std::string utf8;
    // With a leading "!", the rest is taken as UTF-8 without any check.
    if (!text.empty() && text[0] == '!') {
        utf8 = text.substr(1);
    } else {
        // Decodes only to learn whether the bytes are valid UTF-8; the decoded text is not used,
        // and the original bytes are kept when they are valid.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(QByteArrayView(text.data(), text.size()));
        utf8 = decoder.hasError() ? AnsiToUtf8Text(text) : text;
        (void)decoded;
    }
    TStringList lines;
    // Line breaks are decoded first, and the text is then split into lines.
    lines.SetText(DecodeLineBreaks(utf8));
    return lines;
}

bool GlobalJob::parse(const TStringList &lines, JobError &error) {
    // Cleared first, so after a failure statements_ holds only the statements parsed before the
    // failing one.
    statements_.clear();
    error = {};
    int entries = 0;
    if (lines.Count() == 0 || !decimal(trimmed(lines[0]), entries)) {
        error = failure("PARAM_ERROR", "the first line is not the number of parameter entries", 0);
        return false;
    }
    if (1 + 2LL * entries > lines.Count()) {
        error = failure("PARAM_ERROR",
                        "the job has fewer lines than its " + std::to_string(entries) +
                            " parameter entries",
                        0);
        return false;
    }
    std::vector<std::size_t> openIfs;
    // A statement's lines; lines missing at the very end of the job count as empty.
    auto lineAt = [&](int i) { return i < lines.Count() ? lines[i] : std::string(); };
    // Blank lines between statements are skipped and take no statement number.
    for (int i = 1 + 2 * entries; i < lines.Count();) {
        const std::string op = asciiUpperCase(trimmed(lines[i]));
        if (op.empty()) {
            ++i;
            continue;
        }
        JobStatement statement;
        // The number this statement will have once pushed; errors use it even when the statement
        // is rejected.
        statement.number = static_cast<int>(statements_.size()) + 1;
        // ADD, DEL and REP use five lines: operator, field, occurrence, format, and a fifth line
        // that is not read.
        if (op == "ADD" || op == "DEL" || op == "REP") {
            statement.op = op == "ADD"   ? JobStatement::Op::Add
                           : op == "DEL" ? JobStatement::Op::Del
                                         : JobStatement::Op::Rep;
            const std::string field = trimmed(lineAt(i + 1));
            if (!parseField(field, statement)) {
                error = failure("MET_ERROR",
                                "\"" + field +
                                    "\" is not a field tag from 1 to 65535 (\"^\" and a "
                                    "subfield code may follow)",
                                statement.number);
                return false;
            }
            const std::string occurrence = trimmed(lineAt(i + 2));
            // Only DEL accepts "F"; for ADD or REP it fails the decimal check and gives REP_ERROR.
            statement.byFormat =
                statement.op == JobStatement::Op::Del && (occurrence == "F" || occurrence == "f");
            // An empty value or "*" leaves occurrence at 0, which means every occurrence.
            if (!occurrence.empty() && occurrence != "*" && !statement.byFormat &&
                (!decimal(occurrence, statement.occurrence) || statement.occurrence < 1)) {
                error = failure("REP_ERROR",
                                "\"" + occurrence +
                                    "\" is not \"*\", an occurrence number, empty or (DEL) \"F\"",
                                statement.number);
                return false;
            }
            // A blank format line leaves just "!", which run treats as a format with no output.
            statement.format = "!" + lineAt(i + 3);
            i += 5;
        } else if (op == "DELR") {
            statement.op = JobStatement::Op::DelR;
            // DELR takes five lines, none of which is read.
            i += 5;
        } else if (op == "IF") {
            statement.op = JobStatement::Op::If;
            statement.format = "!" + lineAt(i + 1);
            // Pushes the index this IF gets once it is pushed, so the matching FI can set its end.
            openIfs.push_back(statements_.size());
            i += 2;
        } else if (op == "FI") {
            statement.op = JobStatement::Op::Fi;
            if (openIfs.empty()) {
                error = failure("PARAM_ERROR", "FI without IF", statement.number);
                return false;
            }
            // The FI's own index becomes the end of the innermost open IF. Example: IF, IF, FI, FI
            // at indexes 0 to 3 give the inner IF end 2 and the outer IF end 3.
            statements_[openIfs.back()].end = statements_.size();
            openIfs.pop_back();
            i += 1;
        } else if (op == "MERGE") {
            // MERGE, the query's format, the tags left out ("991,993").
            statement.op = JobStatement::Op::Merge;
            statement.format = "!" + lineAt(i + 1);
            const std::string tags = lineAt(i + 2);
            std::size_t from = 0;
            // Running while from is at most the size also handles the last piece; empty pieces are
            // skipped, so "991,,993" gives two tags and "" gives none. The loop ends when from
            // passes the size.
            while (from <= tags.size()) {
                // Without a further comma, the piece runs to the end of the text.
                const std::size_t comma = std::min(tags.find(',', from), tags.size());
                const std::string tag = trimmed(tags.substr(from, comma - from));
                int value = 0;
                if (!tag.empty() && (!decimal(tag, value) || value < 1 || value > kMaxTag)) {
                    error =
                        failure("MET_ERROR", "\"" + tag + "\" is not a field tag from 1 to 65535",
                                statement.number);
                    return false;
                }
                if (!tag.empty())
                    statement.leftOut.push_back(value);
                from = comma + 1;
            }
            i += 3;
        } else if (op == "PROT") {
            statement.op = JobStatement::Op::Prot;
            statement.format = "!" + lineAt(i + 1);
            i += 2;
        } else {
            error = failure("PARAM_ERROR", "unknown operator \"" + trimmed(lines[i]) + "\"",
                            statement.number);
            return false;
        }
        statements_.push_back(std::move(statement));
    }
    if (!openIfs.empty()) {
        // An unclosed IF is reported with the number of the innermost one still open.
        error = failure("PARAM_ERROR", "IF without FI", statements_[openIfs.back()].number);
        return false;
    }
    return true;
}

GlobalJob::Outcome GlobalJob::run(TStringList &record, const JobFormatRunner &format,
                                  const JobMerger &merge) const {
    Outcome outcome;
    // All changes go to work; every early return leaves record as it was. Protocol lines gathered
    // before a failure stay in the outcome.
    TStringList work = record;
    TStringList lines;
    std::string note;
    // Runs a statement's format; false (with the outcome's error) when it fails.
    auto formatted = [&](const JobStatement &statement, const TStringList &over) {
        // A format of only the "!" mark yields no lines and counts as success.
        if (statement.format.size() <= 1) {
            lines.Clear();
            return true;
        }
        note.clear();
        // Any nonzero result from the runner is a failure, reported with the runner's note.
        if (format(statement.format, over, lines, note) == 0)
            return true;
        outcome.error = failure("FORMAT_ERROR", note, statement.number);
        return false;
    };
    for (std::size_t s = 0; s < statements_.size(); ++s) {
        const JobStatement &statement = statements_[s];
        switch (statement.op) {
        case JobStatement::Op::If:
            if (!formatted(statement, work))
                return outcome;
            // The block runs only when the first output line, trimmed, is "1". Otherwise s jumps
            // to the FI's index, and the loop's ++s continues after it.
            if (lines.Count() == 0 || trimmed(lines[0]) != "1")
                s = statement.end;
            break;
        case JobStatement::Op::Fi:
            break;
        case JobStatement::Op::Prot:
            if (!formatted(statement, work))
                return outcome;
            for (std::string &line : nonEmpty(lines))
                outcome.protocol.push_back(std::move(line));
            break;
        case JobStatement::Op::Merge: {
            // An empty std::function means no merger was given.
            if (!merge) {
                outcome.error = failure("MERGE_ERROR", "MERGE runs only over a record sent with J",
                                        statement.number);
                return outcome;
            }
            if (!formatted(statement, work))
                return outcome;
            // The query is the first output line, trimmed; an empty query makes MERGE do nothing.
            const std::string query = lines.Count() > 0 ? trimmed(lines[0]) : std::string();
            if (query.empty())
                break;
            note.clear();
            // The merger may replace work with the stored record. 0 means no hit; a later MERGE
            // that hits overwrites merged.
            const int mfn = merge(query, statement.leftOut, work, note);
            if (mfn < 0) {
                outcome.error = failure("MERGE_ERROR", note, statement.number);
                return outcome;
            }
            if (mfn > 0)
                outcome.merged = mfn;
            break;
        }
        case JobStatement::Op::DelR:
            MarkRecordDeleted(work);
            break;
        case JobStatement::Op::Add:
            if (statement.subfield == 0) {
                if (!formatted(statement, work))
                    return outcome;
                const std::vector<int> at = chosen(work, statement);
                int insertAt = statement.occurrence > 0 && !at.empty() ? at.front() : work.Count();
                for (const std::string &line : nonEmpty(lines))
                    work.InsertObject(insertAt++, line, statement.tag);
                break;
            }
            // ADD of a subfield takes the REP path, so it only changes occurrences that already
            // exist.
            [[fallthrough]];
        case JobStatement::Op::Rep: {
            // Later occurrences first, so that inserted lines do not move the
            // ones still to come.
            const std::vector<int> at = chosen(work, statement);
            for (auto it = at.rbegin(); it != at.rend(); ++it) {
                // The format sees just this occurrence of the field, so a field reference in it
                // means the occurrence being changed.
                if (!formatted(statement, viewOfOccurrence(work, *it)))
                    return outcome;
                const std::vector<std::string> values = nonEmpty(lines);
                // Only the first non-empty output line is used. REP with no output removes the
                // subfield, whereas ADD with no output leaves the occurrence unchanged; a field
                // left empty is deleted (e.g. removing a from "^aX").
                if (statement.subfield != 0) {
                    const std::string text = withSubfield(
                        work[*it], statement.subfield, values.empty() ? std::string() : values[0]);
                    if (statement.op == JobStatement::Op::Add && values.empty())
                        continue;
                    if (text.empty())
                        work.Delete(*it);
                    else
                        work.Put(*it, text);
                    continue;
                }
                // The occurrence is replaced by every output line in its place: two lines make it
                // two occurrences, and none removes it.
                work.Delete(*it);
                int insertAt = *it;
                for (const std::string &value : values)
                    work.InsertObject(insertAt++, value, statement.tag);
            }
            break;
        }
        case JobStatement::Op::Del: {
            std::vector<int> at = chosen(work, statement);
            // With "F" the occurrence stays 0, so at holds every occurrence; the format runs once
            // over the whole record.
            if (statement.byFormat) {
                // Line i of the output says whether occurrence i goes.
                if (!formatted(statement, work))
                    return outcome;
                std::vector<int> marked;
                // Output lines missing past the end count as "keep".
                for (std::size_t k = 0; k < at.size(); ++k)
                    if (static_cast<int>(k) < lines.Count() &&
                        trimmed(lines[static_cast<int>(k)]) == "1")
                        marked.push_back(at[k]);
                at = std::move(marked);
            }
            // Deletes from the last index down, so the indexes still to be handled stay valid.
            for (auto it = at.rbegin(); it != at.rend(); ++it) {
                if (statement.subfield == 0) {
                    work.Delete(*it);
                    continue;
                }
                const std::string text = withSubfield(work[*it], statement.subfield, {});
                if (text.empty())
                    work.Delete(*it);
                else
                    work.Put(*it, text);
            }
            break;
        }
        }
    }
    // Compares the worked copy with the record as received, including the head lines, which DELR
    // may change.
    outcome.changed = !(work == record);
    record = std::move(work);
    return outcome;
}

} // namespace kvts
