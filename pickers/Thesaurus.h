// The thesaurus picker's logic without widgets: the thesaurus records as the
// picker reads them (term, status, level), its searches, the fragment
// expression and the climb from a term to the top of its hierarchy.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>
#include <vector>

// The thesaurus database.
inline constexpr const char *kThesaurusDatabase = "TEZ";

struct TTezTerm {
    int Mfn = 0;
    std::string Term;    // field 1, upper case (UTF-8)
    std::string Broader; // field 4, upper case
    bool HasNarrower = false;
    // 0-3 descriptors (1 with a broader term, 2 with narrower terms, 3 both),
    // 4-6 non-descriptors (with field 6, 7, 8).
    int Status = 0;
    // A descriptor's field 14 (0 when not a number); -1 for a non-descriptor.
    // Only terms of level 0 or more can be chosen in the fragment list.
    int Level = 0;
};

// Reads a record list (fields from line 4, or a search hit's record in the
// server's answer form) into a term.
TTezTerm TezTermOfRecord(const TStringList &record, int mfn, bool answerForm);

// The hits of an expression in answer order; none when the search fails.
std::vector<TTezTerm> SearchThesaurus(const TSearchQuery &expression);

// The fragment expression: every word as "K=" + word + "@" (morphology) or
// "$", in double quotes, joined by "*"; empty without words.
TSearchQuery TezFragmentExpression(const TStringList &words, bool morphology);

// The order in which the fragment search's terms are listed: by their texts
// in code page 1251, Latin letters folded to upper case; equal texts keep the
// order they were found in. Indexes into `hits`.
std::vector<int> TezFragmentOrder(const std::vector<TTezTerm> &hits);

// The words of a fragment text (UTF-8), letters being those of the library's
// alphabet: the thesaurus stop words ("TEZ.STW") left out, endings cut.
TStringList TezFragmentWords(const std::string &text);

// The chain from a term up to the top of its hierarchy, the term first and
// the top-most broader term last (upper case). The climb follows field 4 and
// ends at a term without a broader term, at a broader term the thesaurus does
// not hold, at a term already in the chain (broader terms naming each other)
// or after kMaxTezDepth steps; stoppedByCycle tells the last two apart.
inline constexpr int kMaxTezDepth = 64;
struct TTezChain {
    std::vector<std::string> Terms;
    bool StoppedByCycle = false;
};
TTezChain ClimbThesaurus(int mfn);

// One line of the thesaurus full view: a heading (its text the message
// numbers given, joined by " - "), a term that can be chosen, or the record's
// own term when the record is a non-descriptor (shown, never chosen).
struct TTezFullItem {
    enum TKind { OwnTerm = 0, Term = 1, Heading = 2 };
    TKind Kind = Term;
    std::string Text;          // the term, upper case (UTF-8)
    std::vector<int> Messages; // a heading's message numbers
    int Mfn = 0;               // the record's own term: the record's MFN
};
// The full view's lines of a thesaurus record (a record list): the kind
// heading and the term, then a descriptor's broader and narrower terms or a
// non-descriptor's entries of fields 6, 7 and 8, each group under its
// heading; empty terms are left out, and so is the heading of an empty group.
std::vector<TTezFullItem> TezFullItems(const TStringList &record, int mfn);
