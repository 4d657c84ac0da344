// Menu files: the ".mnu" lists of values a field may take, each value (the
// code) followed by its explanation, and the tab-indented tree menus. The
// workstation reads and writes their bytes unchanged (code page 1251).
//
// A menu is kept in memory as the string list of its lines, codes at the even
// positions. The readers below cut a file's lines to the pairs a window uses;
// the writers add one pair to the lines of a fetched file by the rule of the
// window that owns the file. Fetching and storing through the client file
// cache is services/MenuReading.h.
#pragma once

#include "common/StringList.h"

#include <string>
#include <string_view>
#include <vector>

// The line that ends a menu.
inline constexpr std::string_view kMenuEndLine = "*****";

// Where a menu ends.
enum class TMenuEnd {
    // At the first line that is exactly "*****", wherever it stands: the value
    // pickers and the radio choice of worksheet lines.
    EndLine,
    // The same, or at the first line that is exactly the character 0x1A (the
    // end-of-file mark), as the multi-choice picker reads.
    EndLineOrEofMark,
    // At the first code line that begins with "*****" (explanation lines are
    // not looked at): the formatter's menu look-ups and the job menus.
    CodeLineMarker,
    // At the first code line that is empty or begins with "*": the start-up's
    // lists and the link-task menu.
    CodeLineStar,
};

// The lines that end before the menu's end, as the reader given cuts them.
TStringList MenuLinesBeforeEnd(const TStringList &lines, TMenuEnd end = TMenuEnd::EndLine);
// The menu's pairs: its lines cut at the end, and a last code line without an
// explanation dropped, so that the result always has an even count.
TStringList MenuPairs(const TStringList &lines, TMenuEnd end = TMenuEnd::EndLine);
// The pairs as the reference-list editor reads them: to the end of the file, a
// pair whose code line is "*****" skipped together with the line after it, a
// last code line without an explanation given an empty one.
TStringList ReferenceMenuPairs(const TStringList &lines);
// A menu file's lines rewritten from the editor's rows (pairs of code and
// explanation, in order), with no end line; no lines when every one would be empty.
TStringList ReferenceMenuLines(const TStringList &pairs);

// The index of the code line (an even index of lines) that equals code without
// regard to case (code page 1251); -1 when none. The search stops at a code
// line that is "*****" when stopAtEndLine is set.
int FindMenuCode(const TStringList &lines, std::string_view code, bool stopAtEndLine = false);

// What a writer did to the lines.
enum class TMenuAddResult {
    Unchanged, // the code was there already (or, for the reformat, the file was empty)
    Created,   // the lines were empty and now hold the pair alone
    Extended,  // the pair was added
};
// The curriculum editor: an empty file gets the pair alone; a code found
// among the code lines changes nothing; otherwise the pair goes at the end or,
// when the last line is "*****", just before it.
TMenuAddResult AddMenuPairKeepingEnd(TStringList &lines, const std::string &code,
                                     const std::string &text);
// The import's list of conversion tables: the code is sought among the code
// lines up to one that is "*****"; when absent, the pair is appended and a last
// line "*****" stays last.
TMenuAddResult AddMenuPairToImportList(TStringList &lines, const std::string &code,
                                       const std::string &text);
// The reformat's list: when no line (code or explanation) begins with the
// code, without regard to case, the file's end is made clean (a last line
// beginning with "*****" removed, or a last line after such a line removed
// with it) and the pair and "*****" are appended. An empty list is left alone
// (the caller reports the missing file).
TMenuAddResult AddMenuPairWithEndLine(TStringList &lines, const std::string &code,
                                      const std::string &text);

// Menu file names: a name with "\" names the folder after it; one whose part
// after the first "\" holds "SYS" (up to a second "\", upper case) lies in the
// system folder, any other in the database's folder.
struct TMenuFileReference {
    std::string pathCode; // "0" the system folder, "10" a database's folder
    std::string database; // empty for the system folder
    std::string name;     // the file name without the folder part
    // "path code.database.name", the server file reference.
    std::string Reference() const;
};
TMenuFileReference MenuFileReference(const std::string &database, std::string_view nameSpec);
// The name with ".mnu" appended when it holds no ".".
std::string MenuFileName(std::string_view name);

// Tree menus: one node a line, its depth the number of tabs or blanks before
// its text.
struct TTreeMenuNode {
    int level = 0;   // 0 for a top-level node
    int parent = -1; // the index of the parent node, -1 at the top
    std::string text;
};
// The nodes in file order. The first line is a top-level node whatever its
// depth; a later line as deep as the node before it is that node's sibling,
// one deeper its child, shallower a sibling of its ancestor at that depth. A
// line deeper by more than one stops the reading: error gets "Invalid level
// (%d) for item "%s"" and the nodes read so far are kept.
bool ParseTreeMenu(const TStringList &lines, std::vector<TTreeMenuNode> &nodes, std::string &error);
// A node's value: its text up to the delimiter (the whole text when the
// delimiter is empty or absent).
std::string TreeMenuNodeValue(std::string_view text, std::string_view delimiter);
