// The rules of the value editors' context menu without its widgets: which of
// its commands a situation enables, the marks a "mark" command puts around a
// selection, and the keys of the marked fields list.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>

// Which editor and which of its value editors the menu serves.
enum TEntryMenuSituation {
    kMenuTableText = 2,     // table input, its text editor
    kMenuSubfieldMask = 3,  // subfield editor, mask edit
    kMenuSubfieldRadio = 4, // subfield editor, radio choice
    kMenuSubfieldText = 5,  // subfield editor, text editor
    kMenuRecordMask = 6,    // record editor, mask edit
    kMenuRecordRadio = 7,   // record editor, radio choice
    kMenuRecordText = 8,    // record editor, text editor
};

// What the preparation looks at.
struct TEntryMenuInput {
    int situation = kMenuRecordText;
    bool selection = false;     // the edit control has a selection
    bool text = false;          // its text is not empty
    bool clipboardText = false; // the clipboard holds text
    bool picture = false;       // the clipboard holds a picture and the line is a picture line
    bool protectedLine = false; // AdvEntry on, or "!" before the line's input mode
    bool readOnly = false;      // the record editor's cell editor is read-only
    bool toolShown = false;     // 5: the tool button; 8: one of the three tool buttons
    bool multiShown = false;    // 8: the first or the second tool button
    bool hasOccurrence = false; // the current row has an occurrence number
    bool repeatRule = false;    // an occurrence may follow the current row
    int recordState = 0;
    bool bufferNotEmpty = false;
    bool editingAllowed = false; // DBACCESS on, ACCESSLEVEL 0, record state 0, 3 or 4
    bool marksNotEmpty = false;  // the marked fields list
};

struct TEntryMenuEnabled {
    bool help = true, tool = false, multi = false, upMenu = false, repeat = false;
    bool copy = false, cut = false, del = false, mark = false;
    bool copyAll = false, cutAll = false, deleteAll = false, insert = false, free = false;
    bool copyMarked = false, deleteMarked = false, unselectMarked = false;
    bool copyRecBuf = false, showRecBuf = false, insertRecBuf = false;
};

TEntryMenuEnabled EntryMenuEnabling(const TEntryMenuInput &in);

// The marks of a "mark" menu value: the opening mark from the first "[[" to
// the end of the first "]]", the closing mark from the next "[[" to the end
// of the next "]]" (empty when either is missing). False when the value has
// no "[[" or no "]]".
bool MarksOfMenuValue(const QString &value, QString &opening, QString &closing);

// A marked fields key ("tag_occurrence") read back; an occurrence that is
// not a number counts as 1.
void ParseMarkKey(const std::string &key, int &tag, int &occurrence);
// An occurrence was inserted as occurrence k of the tag: the marks on that
// tag's occurrences k and later move on by one, so that every mark stays on
// the row the user marked.
void ShiftMarksAfterInsertion(TStringList &marks, int tag, int k);
// A tool rewrote the tag's occurrences (the table input, the multiple input
// replacing them all): unless the old occurrences are still the first ones,
// unchanged, the rows the marks stood on are gone, so the tag's marks go too
// rather than land on other rows. Marks of other tags stay.
void ForgetMarksOfRewrittenField(TStringList &marks, int tag, const TStringList &before,
                                 const TStringList &after);
