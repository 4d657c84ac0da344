// The record editor's formatted display without its widgets: the format
// reference of the chosen display format, the text and kind of a formatting
// answer, where a navigation of the display goes, and the word of a double
// click found in the working record.
#pragma once

#include "common/StringList.h"
#include "viewer/ViewerLinks.h"

#include <QString>
#include <bitset>
#include <string>

// The current display format name of an item of the format list: "*" for
// the last item (no format chosen), else the item's text up to its first blank.
std::string DisplayFormatName(const QString &item, bool lastItem);
// "@" and the name, or "@" alone for "*".
std::string DisplayFormatReference(const std::string &name);

// A formatting answer as the display shows it: its return code line removed
// (a code that is not a number counts as -9999, and so does an answer without
// lines), a last line "***Format error " and the code when it is not 0, the
// lines joined by CR LF and decoded from UTF-8. RTF when the first line
// begins with "{", HTML otherwise.
struct TDisplayOutput {
    QString text;
    bool rtf = false;
};
TDisplayOutput DisplayOutputFromAnswer(const TStringList &answer);

// Where a navigation of the display's browser goes. "KVORNFILE:" addresses
// and every address that is not "KVORN:" go to the desktop's handler (which
// opens only web addresses and documents); "KVORN:" with "?" or a type above
// 3 opens the web navigator; type 3 shows the work folder's copy of a server
// file (the database, when empty, is currentDb); types 0 to 2 run as a link
// of the display (the rest quoted, decoded with "+" a blank and "&" CR LF).
TViewerNavigation RouteDisplayNavigation(const std::string &address, const std::string &currentDb);

// A link of the display: the text between its first character and the next
// occurrence of that character.
struct TDisplayLink {
    enum Kind {
        Nothing,   // empty, no comma, or a negative type
        Navigator, // address: "KVORN:" and the link
        Open,      // type 0: address is the file or web address (UTF-8)
        Record,    // type 1: database (may be empty), format (upper case), term
        NotHere,   // type 2
    };
    Kind kind = Nothing;
    std::string address, database, format, term;
};
TDisplayLink ParseDisplayLink(const std::string &link);

// Word characters of the display: every character above code 255, and below
// it those whose bit is set in the alphabet.
bool IsDisplayWordChar(QChar c, const std::bitset<256> &alphabet);
// The run of word characters around the position (empty when the character
// there is none).
QString DisplayWordAt(const QString &text, int position, const std::bitset<256> &alphabet);

// The first field of the record (UTF-8 texts) holding the word as a whole
// word, case ignored: at the start of the text, after a character that is no
// word character or after a subfield code, and followed by the end or a
// character that is no word character. Position counts from 1 in the field's
// text.
struct TWordPlace {
    int tag = 0;
    int occurrence = 0;
    int position = 0;
};
bool FindWordInRecord(const TStringList &record, const QString &word,
                      const std::bitset<256> &alphabet, TWordPlace &place);
