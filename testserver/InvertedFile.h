// The inverted file of one database: the terms its key table makes from the
// records, in byte order of their upper-case UTF-8 text, each with its postings.
#pragma once

#include "common/StringList.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvts {

// One line of a key table: which field (and subfield) gives terms with which
// prefix, and how its value becomes terms.
struct KeyRule {
    enum class Mode { Whole, Words, Join, Parts, Concat, Bare, Parent, Right };
    std::string prefix; // "T=", "DISC=", ...; empty for keys without a prefix
    int tag = 0;
    char subfield = 0; // 0 the whole field, '*' the text before the first "^", else a code
    Mode mode = Mode::Whole;
    // Join: the value followed by the first field of each tag, after "-", or
    // directly for a negative tag (nothing when the record has no such field).
    std::vector<int> joinTags;
    std::string parts; // Parts: these subfield codes' values, each followed by "-"
    // Concat: pieces joined without separators: a subfield code's value, a
    // literal (the byte 0 and the text), or a literal that goes with a code's
    // value and only when there is one (the byte 1, the code, the text); a key
    // without any value is no key.
    std::vector<std::string> pieces;
    int width = 0;                // Right: the value right-aligned with blanks to this width
    int whenTag = 0;              // when set, the rule applies to records whose first
    std::string whenValue;        // field whenTag is whenValue (upper case)
    std::vector<int> whenAbsent;  // ... and that have none of these fields
    std::string whenSubfields;    // occurrences that have these subfields (upper case)
    std::string whenNotSubfields; // occurrences that lack these subfields
};

// Reads a key table: one rule a line, "prefix tag subfield mode [conditions]",
// "#" comments. The prefix "" stands for none. The subfield is "-" for the
// whole field, "*" for the text before the first "^", or a code; the mode is
// "whole", "words", "join:TAGS" (tags separated by ",", "+" before one
// that joins without the "-"), "parts:CODES", "concat:PIECES" (pieces
// separated by ",": a subfield code, a literal between apostrophes, or a
// literal followed by a code, which both count only when the code has a
// value), "bare" (the prefix alone), "parent" (the value up to its last ".",
// the prefix alone without one) or "right:N" (the value right-aligned with
// blanks to N characters). Conditions limit the rule: "TAG=VALUE" (the
// record's first field TAG), "!TAG" (the record has no field TAG), "^C" and
// "!^C" (the occurrence has, or lacks, subfield C).
bool loadKeyTable(const QString &path, std::vector<KeyRule> &rules, QString &error);
// The same from the table's text; path only names it in the error.
bool parseKeyTable(const QByteArray &text, const QString &path, std::vector<KeyRule> &rules,
                   QString &error);

struct Posting {
    std::int32_t mfn = 0;
    std::uint16_t tag = 0;
    std::uint16_t occurrence = 0;
    std::uint16_t position = 0;
    friend bool operator<(const Posting &a, const Posting &b) {
        if (a.mfn != b.mfn)
            return a.mfn < b.mfn;
        if (a.tag != b.tag)
            return a.tag < b.tag;
        if (a.occurrence != b.occurrence)
            return a.occurrence < b.occurrence;
        return a.position < b.position;
    }
    friend bool operator==(const Posting &a, const Posting &b) {
        return a.mfn == b.mfn && a.tag == b.tag && a.occurrence == b.occurrence &&
               a.position == b.position;
    }
};

// The postings of one term in ascending order. The first is kept in place,
// since most terms of a catalogue (titles, numbers) have one posting.
class PostingList {
public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Posting &front() const { return first_; }
    const Posting &operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
    void insert(const Posting &posting); // keeps the order, ignores a posting already there
    void removeMfn(int mfn);              // every posting of the record
    void remove(const Posting &posting); // that posting, when it is there
    void shrink() { rest_.shrink_to_fit(); }

private:
    Posting first_{};
    std::uint32_t count_ = 0;
    std::vector<Posting> rest_;
};

// The longest term kept, in bytes; longer values are cut at a character
// boundary.
constexpr std::size_t kMaxTermBytes = 255;

class InvertedFile {
public:
    // Term texts live in blocks of the inverted file, not in the map's nodes.
    using Terms = std::map<std::string_view, PostingList, std::less<>>;

    void setRules(std::vector<KeyRule> rules) { rules_ = std::move(rules); }
    const std::vector<KeyRule> &rules() const { return rules_; }

    // The terms a record's fields (text, tag as object) give, with their postings.
    std::vector<std::pair<std::string, Posting>> termsOf(int mfn, const TStringList &fields) const;
    void addRecord(int mfn, const TStringList &fields);
    // The record's postings as the fields before give them become those of
    // the fields after: only the postings that differ go and come.
    void updateRecord(int mfn, const TStringList &before, const TStringList &after);
    // Gives back the spare room of the posting lists after a load.
    void compact();

    const Terms &terms() const { return terms_; }
    const PostingList *postings(std::string_view term) const;

private:
    std::string_view keep(std::string_view term);

    std::vector<KeyRule> rules_;
    Terms terms_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockUsed_ = 0;
};

} // namespace kvts
