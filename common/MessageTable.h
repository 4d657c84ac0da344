// The message table: the numbered interface texts of the message file, line N
// being message N (the first line is message 0). Forms are designed with
// placeholders "@" + N in their texts; the table replaces them when a form is
// created, and message boxes take their captions from it.
#pragma once

#include "common/StringList.h"

#include <QString>
#include <string>
#include <string_view>

class TMessageTable {
public:
    // Loads a code page 1251 text file, one message per line. A missing file
    // leaves the table empty (every placeholder then stays as designed).
    bool LoadFromFile(const std::string &path);
    void SetLines(const TStringList &lines) { lines_ = lines; }
    void Clear() { lines_.Clear(); }

    int Count() const { return lines_.Count(); }
    // Message N in code page 1251, empty when N is outside the table.
    const std::string &Line(int n) const { return lines_.Strings(n); }
    // Message N as wide text.
    QString Message(int n) const;

    // True when N is a number the table replaces: above 0 and below the count.
    bool InBounds(int n) const { return n > 0 && n < Count(); }
    // When the text is "@" followed by decimal digits only and the number is in
    // bounds, gives the table's line and returns true; otherwise false.
    bool Replace(const QString &text, QString &replaced) const;
    bool Replace(std::string_view text, std::string &replaced) const;

private:
    TStringList lines_;
};

// The table of the whole program, loaded at start-up and read by every window.
TMessageTable &MessageTable();
void resetMessageTableForTest();

// The number of a placeholder "@" + decimal digits, or -1 when the text is not one
// (a number too large for an int also gives -1, which no table holds).
int placeholderNumber(std::string_view text);
int placeholderNumber(const QString &text);

// A message-box caption from the program's table: message N, followed by "!"
// unless the caller asks for the bare line (most boxes use 138, 139 or 140).
QString MessageCaption(int n, bool exclamation = true);
// A window caption naming what it is for: message N, a colon, `blanks`
// blanks (a line's table input has two) and the name (code page 1251) in
// double quotes.
QString MessageQuotedCaption(int n, std::string_view name, int blanks = 1);
