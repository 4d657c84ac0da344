/*
 * Works out the authority picker's data from a record list without any widgets. A mode parameter
 * is split into database, prefix, heading type and format part, and the format part gives the
 * display, value and key formats, either as inline text or from a server file. Heading texts come
 * either from one format run whose output line n belongs to occurrence n, or straight from the
 * field occurrence. These texts feed the fragment-search rows and the full-view items, and a
 * heading's status maps to a tag and back.
 */
#include "pickers/Authority.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "server/ServerFiles.h"

#include <utility>

namespace {

// Takes the text before the next comma and drops it, with the comma, from rest; with no comma left
// it gives an empty part and leaves rest whole.
std::string takePart(std::string &rest) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return {};
    std::string part = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return part;
}

std::string occurrenceText(const TStringList &record, int tag, int occurrence) {
    const int n = FindFieldOccurrence(record, tag, occurrence);
    return n < 0 ? std::string() : GetFieldValue(record, n, {});
}

void replaceAll(std::string &text, const std::string &from, const std::string &to) {
    // The search resumes after the inserted text, so a replacement that itself contains "***" is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Output line n of a format run (from 1), or the whole output when shorter.
std::string outputLine(const TStringList &output, int n, bool wholeWhenShort) {
    if (n >= 1 && n <= output.Count())
        return output[n - 1];
    if (!wholeWhenShort)
        return {};
    std::string whole;
    for (int i = 0; i < output.Count(); ++i)
        whole += (i ? "\r\n" : "") + output[i];
    return whole;
}

std::string runHeadingFormat(const std::string &format, const TStringList &record,
                             const std::string &database, int tag, TStringList &output) {
    std::string text = format;
    // Every "***" becomes the tag, so a single format serves 210 and 410 alike.
    replaceAll(text, "***", std::to_string(tag));
    output.Clear();
    FormatRecordLocal(std::as_const(record), database, text, output);
    return text;
}

} // namespace

TAuthorityParameter ParseAuthorityParameter(const std::string &parameter) {
    TAuthorityParameter result;
    std::string rest = parameter;
    // For example, "ATHR,A=,410,@BRIEF" gives database ATHR, prefix "A=", type "410" and format
    // part "@BRIEF"; a parameter with no comma ends up entirely as the format part.
    result.DbName = asciiUpperCase(takePart(rest));
    result.TermPrefix = takePart(rest);
    result.HeadingType = takePart(rest);
    if (result.HeadingType.empty())
        result.HeadingType = "000";
    result.FormatPart = rest;
    return result;
}

TAuthorityFormats AuthorityFormatsOfLines(const TStringList &lines) {
    TAuthorityFormats formats;
    // With one line, that line is all three formats; with two, the second line is both value and
    // key; no lines leave all three empty.
    if (lines.Count() == 1) {
        formats.Display = formats.Value = formats.Key = lines[0];
    } else if (lines.Count() == 2) {
        formats.Display = lines[0];
        formats.Value = formats.Key = lines[1];
    } else if (lines.Count() >= 3) {
        formats.Display = lines[0];
        formats.Value = lines[1];
        formats.Key = lines[2];
    }
    return formats;
}

TAuthorityFormats AuthorityFormatsOf(const std::string &formatPart, const std::string &database) {
    // Inline format text, including an empty one, is used as all three formats.
    if (formatPart.empty() || formatPart[0] != '@')
        return {formatPart, formatPart, formatPart};
    TStringList lines;
    GetServerTextFile("10", database, formatPart.substr(1) + ".PFT", lines);
    return AuthorityFormatsOfLines(lines);
}

void AuthorityRecordFromHit(const std::string &hitText, TStringList &record) {
    TextToRecord(record, hitText);
    if (record.Count() >= 3 && (record.Count() == 3 || record.Objects(3) != kGuidLineObject))
        record.InsertObject(3, std::string(), kGuidLineObject);
}

std::string ApplyHeadingFormat(const std::string &format, const TStringList &record,
                               const std::string &database, int tag, int occurrence) {
    // "*" skips the format run and gives the field occurrence's own value, or empty when that
    // occurrence does not exist.
    if (format == "*")
        return occurrenceText(record, tag, occurrence);
    TStringList output;
    runHeadingFormat(format, record, database, tag, output);
    return outputLine(output, occurrence, true);
}

std::string HeadingStatus(const TStringList &record, int tag) {
    if (tag == 210) {
        // Any one of fields 410, 510 or 710 makes the main heading "3".
        for (const int other : {410, 510, 710}) {
            if (FindFieldOccurrence(record, other, 1) >= 0)
                return "3";
        }
        return "0";
    }
    return tag == 410 ? "1" : std::string();
}

int StatusTag(const std::string &status) {
    if (status == "0" || status == "3")
        return 210;
    return status == "1" ? 410 : 0;
}

std::vector<std::string> HeadingTexts(const std::string &format, const TStringList &record,
                                      const std::string &database, int tag) {
    // The main heading counts as one text whatever the record holds; another tag counts its field
    // occurrences, so a record without 410 gives no see-reference texts.
    const int count = tag == 210 ? 1 : CountFieldOccurrences(record, tag);
    std::vector<std::string> texts;
    if (format == "*") {
        for (int j = 1; j <= count; ++j)
            texts.push_back(occurrenceText(record, tag, j));
        return texts;
    }
    TStringList output;
    runHeadingFormat(format, record, database, tag, output);
    // The main heading takes the output's first line (all of it without lines).
    for (int j = 1; j <= count; ++j)
        texts.push_back(outputLine(output, j, tag == 210));
    return texts;
}

std::string HeadingAsTerm(const TStringList &record, int tag, int occurrence) {
    std::string text = UpperCaseUtf8(occurrenceText(record, tag, occurrence));
    // Trailing blanks are trimmed after the upper-casing, so "Smith, J.  " becomes "SMITH, J.".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<std::string> ShownHeadingTexts(const std::string &displayFormat,
                                           const TStringList &record, const std::string &database,
                                           int tag) {
    if (!displayFormat.empty())
        return HeadingTexts(displayFormat, record, database, tag);
    const int count = tag == 210 ? 1 : CountFieldOccurrences(record, tag);
    std::vector<std::string> texts;
    for (int j = 1; j <= count; ++j)
        texts.push_back(HeadingAsTerm(record, tag, j));
    return texts;
}

std::string ShownHeading(const std::string &displayFormat, const TStringList &record,
                         const std::string &database, int tag, int occurrence) {
    if (displayFormat.empty())
        return HeadingAsTerm(record, tag, occurrence);
    return ApplyHeadingFormat(displayFormat, record, database, tag, occurrence);
}

std::vector<TAuthorityRow> AuthorityFragmentRows(const TStringList &record, int mfn,
                                                 const std::string &database,
                                                 const TAuthorityFormats &formats) {
    // Without a key format a row's key is the text it shows, as on the
    // dictionary page.
    const auto keysOf = [&](int tag, const std::vector<std::string> &texts) {
        // When a key format is set, it runs once more over the record, so the key texts line up
        // with the display texts by occurrence.
        return formats.Key.empty() ? texts : HeadingTexts(formats.Key, record, database, tag);
    };
    // A heading the display format gives no text (a see reference past the
    // output's lines) is left out: a blank row cannot be told apart nor
    // chosen, and the grid's marks stop at the first row without a text.
    std::vector<TAuthorityRow> rows;
    TAuthorityRow main;
    const std::vector<std::string> mainText =
        ShownHeadingTexts(formats.Display, record, database, 210);
    // ShownHeadingTexts gives exactly one text for 210, so front() always has an element.
    main.Key = UpperCaseUtf8(keysOf(210, mainText).front());
    main.Text = mainText.front();
    main.Mfn = mfn;
    main.Status = HeadingStatus(record, 210);
    if (!main.Text.empty())
        rows.push_back(main);
    const std::vector<std::string> texts =
        ShownHeadingTexts(formats.Display, record, database, 410);
    const std::vector<std::string> keys = keysOf(410, texts);
    // Keys and texts come from the same occurrence count, so index j names the same occurrence in
    // both lists; Occurrence stays the field's number even when blank rows are skipped.
    for (std::size_t j = 0; j < keys.size(); ++j) {
        if (texts[j].empty())
            continue;
        TAuthorityRow row;
        row.Key = UpperCaseUtf8(keys[j]);
        row.Text = texts[j];
        row.Mfn = mfn;
        row.Status = "1";
        row.Occurrence = static_cast<int>(j) + 1;
        rows.push_back(row);
    }
    return rows;
}

std::vector<TAthrFullItem> AthrFullItems(const TStringList &record, const std::string &database,
                                         const std::string &displayFormat,
                                         const std::string &headingType) {
    std::vector<TAthrFullItem> items;
    // A heading type beginning with "4" shows linked headings under the same message as see-also
    // headings.
    const int linkedMessage = !headingType.empty() && headingType[0] == '4' ? 803 : 804;
    const std::pair<int, int> groups[] = {{210, 801}, {410, 802}, {510, 803}, {710, linkedMessage}};
    for (const auto &[tag, message] : groups) {
        // The main-heading group is always listed, even when the record has no field 210.
        if (tag != 210 && FindFieldOccurrence(record, tag, 1) < 0)
            continue;
        items.push_back({{}, message, 0, tag});
        // A heading without a display text is not offered: it cannot be told
        // apart from another, and its tick would be every blank heading's.
        int occurrence = 0;
        // The counter also advances for skipped blank texts, so Occurrence remains the heading's
        // position in the field.
        for (std::string &text : ShownHeadingTexts(displayFormat, record, database, tag)) {
            ++occurrence;
            if (!text.empty())
                items.push_back({std::move(text), 0, occurrence, tag});
        }
    }
    return items;
}

int RelatedHeadingPosting(const TStringList &postings) {
    for (const int tag : {210, 410}) {
        for (int i = 1; i < postings.Count(); ++i) {
            if (GetHashPartInt(postings[i], 1) == tag)
                return i;
        }
    }
    return -1;
}
