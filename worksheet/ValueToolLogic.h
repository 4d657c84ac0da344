// The rules behind the input-mode tools without their windows: the answer of
// a mode-17 format, the memo page's split of a field value into lines, the
// end of a menu, the file inputs' values, the plug-in parameter, and the
// rubricator page's list items, jump by code and fragment terms.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <functional>
#include <string>
#include <vector>

// --- Mode 17 ---

// The first output line of a mode-17 format, read: "@" + text is a message;
// otherwise "mode,info" with the mode before the first "," (-1 when not a
// number). Without a "," the record editor (recordEditor true, also the
// table input's rule) reads mode -1; the subfield editor takes the whole
// answer as the mode, the info empty. The record editor allows 1-6, 8 and
// 10-16, the subfield editor 1-16 without 5, 7 and 9. False with message set
// to the warning's text when the answer names no allowed mode.
struct TModeAnswer {
    int Mode = -1;
    std::string Info;
    std::string Message; // the warning to show when not allowed (8-bit)
};
bool ReadModeAnswer(const std::string &answer, bool recordEditor, TModeAnswer &result);

// --- Memo page ---

// The field's values as the memo page splits its text by the result format
// ("D" pre|post, "L^" codes, "L" prefix, "R" separator; any other rule none).
std::vector<std::string> SplitByResultFormat(const std::string &text,
                                             const std::string &resultFormat);
// The memo's opening lines: the split values when joining them again gives
// back the stored text, else the whole text as one line (so that OK never
// stores less than was there). An empty text or format opens as it is.
std::vector<std::string> MemoOpeningLines(const std::string &text, const std::string &resultFormat);

// --- Subfield marks ---

// The positions (from 0) of the subfield marks the library colours: the text
// is walked from its second-to-last character back to its first; a "^" at k
// marks k and k + 1 and the walk goes on at k - 2. So in "^^a" only the
// second "^" starts a mark, and a "^" in the last position starts none.
std::vector<int> SubfieldMarksBackward(const std::u16string &text);

// --- Menus ---

// Cuts a menu's lines at the first "*****" line or line of the single
// character 0x1A.
void CutMenuEnd(TStringList &lines);

// --- File inputs ---

// A binary value: "^A" + extension (without its dot) + "^B" + %-encoded bytes.
std::string BinaryValue(const std::string &extension, const std::string &bytes);
// The fill character that replaces control characters of a text file's content.
inline constexpr char kControlFill = ' ';
// A text file's content as mode 12 and 16 kind 2 give it. The content is
// read as lines first (LF, CR LF or CR breaks, a final break or none), so
// every line ends in CR LF; then with multi each line's control characters
// are replaced and the lines joined by CR LF, without multi the whole text's;
// the last two characters removed (the last line's break).
std::string TextFileValue(const std::string &content, bool multi);
// The limit of a binary file in bytes: [MAIN] MAXBINRESOURCE kilobytes.
inline long long BinaryLimit(int kilobytes) {
    return static_cast<long long>(kilobytes) * 1024;
}

// --- Plug-in functions ---

struct TPluginParameter {
    std::string Library; // without its "*"
    bool Register = false;
    std::string Function;
    std::string InputFormat;
};
TPluginParameter ParsePluginParameter(const std::string &parameter);

// --- Rubricator page ---

// A list item's object: the record count plus 1, then the see-also digit
// (1 with field 20) and the state digit (0 no sub-rubrics, 1 closed, 2 open).
inline long long RubObject(long long count, bool seeAlso, int state) {
    return (count + 1) * 100 + (seeAlso ? 10 : 0) + state;
}
inline long long RubCount(long long object) {
    return object / 100 - 1;
}
inline bool RubSeeAlso(long long object) {
    return object / 10 % 10 == 1;
}
inline int RubState(long long object) {
    return static_cast<int>(object % 10);
}
inline long long RubWithState(long long object, int state) {
    return object / 10 * 10 + state;
}
inline long long RubWithCount(long long object, long long count) {
    return RubObject(count, RubSeeAlso(object), RubState(object));
}

// The code of a list item: its text before the first blank (all of it without one).
std::string RubItemCode(const std::string &text);
// The level of an item: the position of its first blank divided by 3.
int RubItemLevel(const std::string &text);
// The tree lines beside list item `index` of `count` items whose levels
// `levelAt` gives: whether a sibling follows it (an item of its level before
// any item of a lower one), and the levels of its ancestors whose lists go on
// below it, each drawn as a line through that level's connector column.
struct TRubTreeLines {
    bool HasNext = false;
    std::vector<int> Continuing;
};
TRubTreeLines RubTreeLines(int index, int count, const std::function<int(int)> &levelAt);
// The database and prefix a parameter names: "database,prefix", an empty
// part "HELP" and "R=" respectively.
void RubricatorSettings(const std::string &parameter, std::string &database, std::string &prefix);
// True when the search text is a whole code (its length divided by 3 leaves 2).
bool RubJumpApplies(const std::string &search);
// The scan of the jump by code over the items' codes: the index of the first
// equal code (equal true), else the item before the first greater one, else
// the last item. -1 for an empty list.
int RubJumpScan(const std::vector<std::string> &codes, const std::string &search, bool &equal);
// The fragment search's expression, for the rubricator page and the
// rubricator picker alike: the key terms (UTF-8) split at each blank (a
// leading blank or two in a row give an empty word, a trailing blank none),
// each word a quoted term, the word + "@" with morphology, else its stem (the
// Russian ending cut, "$" after a stem of more than 3 characters); terms
// joined by "*".
TSearchQuery RubFragmentExpression(const std::string &textUtf8, bool morphology);
// The fields of a rubric hit (the search answer's line read with TextToRecord,
// fields after its return code, MFN and version lines): every occurrence of
// the tag, and the first one (empty when none).
std::vector<std::string> RubHitFields(const TStringList &hit, int tag);
std::string RubHitField(const TStringList &hit, int tag);
// The expression of a rubric's see-also references: each field 20 quoted,
// joined by "+".
TSearchQuery RubSeeAlsoExpression(const TStringList &hit);
