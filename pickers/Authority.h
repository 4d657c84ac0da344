// The authority-file picker's logic without widgets: its mode parameter, the
// display, value and key formats and their application to one heading (a
// field occurrence of an authority record), the status of a heading and the
// rows of a fragment search.
#pragma once

#include "common/StringList.h"

#include <string>
#include <vector>

// "db,prefix,type,formatpart": each part up to the next comma; a part with no
// comma left is empty and the text not taken stays as the format part.
struct TAuthorityParameter {
    std::string DbName, TermPrefix;
    std::string HeadingType = "000";
    std::string FormatPart;
};
TAuthorityParameter ParseAuthorityParameter(const std::string &parameter);

struct TAuthorityFormats {
    std::string Display, Value, Key;
};
// A format text is all three formats; "@" and a name is the format file of
// that name + ".PFT" in the database's folder: one line all three, two lines
// display and then value and key, three lines display, value, key.
TAuthorityFormats AuthorityFormatsOf(const std::string &formatPart, const std::string &database);
TAuthorityFormats AuthorityFormatsOfLines(const TStringList &lines);

// A search hit's record ("mpl,&UNIFOR('+0')": the answer form, without the
// identifier line) as a record list, fields from line 4.
void AuthorityRecordFromHit(const std::string &hitText, TStringList &record);

// The heading's text by a format: "*" gives the field occurrence itself;
// otherwise every "***" becomes the tag, the format runs over the record and
// the result is output line n (the occurrence), the whole output when it has
// fewer lines.
std::string ApplyHeadingFormat(const std::string &format, const TStringList &record,
                               const std::string &database, int tag, int occurrence);

// A heading without a display format, as the dictionary's term for the whole
// field shows it: the field occurrence in upper case without trailing blanks.
// The dictionary rows show their terms then, and a heading shown elsewhere
// reads, is chosen and is marked the same.
std::string HeadingAsTerm(const TStringList &record, int tag, int occurrence);
// The texts of a group of headings as the rows show them: by the display
// format (as HeadingTexts), or each as its term without one.
std::vector<std::string> ShownHeadingTexts(const std::string &displayFormat,
                                           const TStringList &record, const std::string &database,
                                           int tag);
// One heading as a row shows it: by the display format or as its term.
std::string ShownHeading(const std::string &displayFormat, const TStringList &record,
                         const std::string &database, int tag, int occurrence);

// The texts of a group of headings by a format run once over the record: for
// 210 the main heading alone (the output's first line, all of it without
// lines), for another tag one text per occurrence of the field, line n of the
// output for occurrence n (empty when the output is shorter). "*" gives the
// field occurrences themselves.
std::vector<std::string> HeadingTexts(const std::string &format, const TStringList &record,
                                      const std::string &database, int tag);

// "3" for a main heading whose record has fields 410, 510 or 710, "0" for one
// without; "1" for a see reference; empty for any other tag.
std::string HeadingStatus(const TStringList &record, int tag);
// The tag a status stands for: 210 for "0" and "3", 410 for "1", 0 otherwise.
int StatusTag(const std::string &status);

// One row of a fragment search or the dictionary page.
struct TAuthorityRow {
    std::string Key; // upper case; the sort key of fragment rows
    std::string Text;
    int Mfn = 0;
    std::string Status;
    int Occurrence = 1;
};
// The main heading and every see reference of a hit, in that order; texts as
// the rows show them (ShownHeadingTexts), keys by the key format or, without
// one, the texts.
std::vector<TAuthorityRow> AuthorityFragmentRows(const TStringList &record, int mfn,
                                                 const std::string &database,
                                                 const TAuthorityFormats &formats);

// One line of the authority full view: a group's heading line (Message set,
// Occurrence 0) or a heading of the group, Occurrence its occurrence in the
// field. Tag is the group's field.
struct TAthrFullItem {
    std::string Text; // UTF-8
    int Message = 0;
    int Occurrence = 0;
    int Tag = 210;
};
// The main heading under message 801, then the see references (802), the
// see-also headings (803) and the linked headings (803 for a heading type
// that begins with "4", else 804), each group only when its field exists;
// each heading's text as the rows show it (ShownHeadingTexts).
std::vector<TAthrFullItem> AthrFullItems(const TStringList &record, const std::string &database,
                                         const std::string &displayFormat,
                                         const std::string &headingType);

// The posting line (from 1) of a postings answer that leads to a related
// heading's own record: the first posting of a main heading (210), else of a
// see reference (410); -1 when there is none. A see-also or linked heading is
// a term of the same dictionary, so the first posting is often the field of
// the record that names it, which is not the heading's record.
int RelatedHeadingPosting(const TStringList &postings);
