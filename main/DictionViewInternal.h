// Helpers the term views and the record view share.
#pragma once

#include "common/SearchQuery.h"
#include "main/DictionView.h"

#include <string>

namespace dictview {

// The most terms one request asks for; longer reads take several passes.
inline constexpr int kMostTermsAsked = 1000;

// Rows of a page (RowCount - 1, at least 1) and the last grid row.
int PageRows(const TDictionContext &view);
int LastRow(const TDictionContext &view);

// Where a backward read for the last term starts: 255 characters "я" (code
// 255 of code page 1251), and the last term taken when that read finds none.
std::string HighTermStart();
std::string NoLastTerm();

// A term line of a "H"/"P" answer with format "*" (the text after the record
// count): a first line "MFN#..." of the term's first posting, then the term. A
// line without a second line is the term itself (MFN 0).
struct TTermLine {
    std::string term;
    int mfn = 0;
};
TTermLine ParseTermLine(const std::string &wire);

// "H" (forward) or "P" with format "*": 1 when accepted with a return code of
// 0 or more; otherwise the failure is noted.
int RequestTermPortion(const std::string &db, const TDictionaryTerm &key, int count, bool forward,
                       TStringList &answer, int *errorCode);
// Keeps the first failure's code.
void NoteError(int *errorCode, int code);

// Marks the view as reading (its moves do nothing meanwhile) and disables its
// scroll bar until the read ends.
class TReadingScope {
public:
    explicit TReadingScope(TDictionContext &view);
    ~TReadingScope();
    TReadingScope(const TReadingScope &) = delete;
    TReadingScope &operator=(const TReadingScope &) = delete;

private:
    TDictionContext &view_;
    bool enabled_;
};

} // namespace dictview
