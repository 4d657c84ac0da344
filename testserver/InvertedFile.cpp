/*
 * Builds and maintains an inverted index in memory. loadKeyTable and parseKeyTable read the key
 * rules. termsOf turns one record's fields into (term, posting) pairs according to those rules.
 * addRecord and updateRecord put those pairs into terms_, whose keys are views of term texts
 * copied by keep into fixed blocks that never move. Each PostingList holds its smallest posting
 * apart from the sorted rest. updateRecord compares the record's old and new pairs so that only
 * the postings that differ are touched.
 */
#include "InvertedFile.h"
#include "TextTrim.h"

#include "common/Codecs.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <iterator>

namespace kvts {

namespace {

// The value of subfield code in a field text; codes compare without regard to case.
std::string subfieldValue(const std::string &field, char code) {
    const char upper = static_cast<char>(cp1251Upper(static_cast<unsigned char>(code)));
    std::size_t pos = 0;
    // Each step skips the "^" and its code. A match takes the text up to the next "^", or to the
    // end. Example: "^aX^bYZ" with 'b' gives "YZ".
    while ((pos = field.find('^', pos)) != std::string::npos && pos + 1 < field.size()) {
        const char c = static_cast<char>(cp1251Upper(static_cast<unsigned char>(field[pos + 1])));
        if (c == upper) {
            const std::size_t end = field.find('^', pos + 2);
            return field.substr(pos + 2,
                                end == std::string::npos ? std::string::npos : end - pos - 2);
        }
        pos += 2;
    }
    return {};
}

std::string valueOf(const std::string &field, char subfield) {
    if (subfield == 0)
        return field;
    // "*" takes the text before the first "^", or the whole text when there is none.
    if (subfield == '*')
        return field.substr(0, field.find('^'));
    return subfieldValue(field, subfield);
}

std::string cutTerm(std::string term) {
    if (term.size() <= kMaxTermBytes)
        return term;
    std::size_t end = kMaxTermBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a lead byte: a
    // character that straddles the limit is dropped whole, not split.
    while (end > 0 && (static_cast<unsigned char>(term[end]) & 0xC0) == 0x80)
        --end;
    term.resize(end);
    return term;
}

// Words: runs of letters and digits; every byte of a multi-byte UTF-8
// character counts as a letter.
std::vector<std::string> wordsOf(const std::string &text) {
    std::vector<std::string> words;
    std::string word;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Any other byte ends a word: "ABC-12 D" gives "ABC", "12" and "D".
        if (b >= 0x80 || std::isalnum(b)) {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// "A,N,'-S',F": subfield codes and literals between apostrophes; a literal
// is kept as the byte 0 and its text, so that it cannot be taken for a code.
bool parseConcatPieces(const std::string &text, std::vector<std::string> &pieces) {
    pieces.clear();
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        // A literal runs to the closing apostrophe. An unclosed one fails the table line.
        if (!text.empty() && text[pos] == '\'') {
            const std::size_t close = text.find('\'', pos + 1);
            if (close == std::string::npos)
                return false;
            end = close + 1;
            const std::string literal = text.substr(pos + 1, close - pos - 1);
            // A literal followed directly by one character stores "\1", the upper-cased code, then
            // the literal. Example: "A,'-'B" gives pieces "A" and "\1B-". Two or more characters
            // after the apostrophe fail.
            if (end < text.size() && text[end] != ',') {
                // A literal followed by a code: both only when the code has a value.
                if (end + 1 < text.size() && text[end + 1] != ',')
                    return false;
                pieces.push_back(
                    std::string(1, '\1') +
                    static_cast<char>(std::toupper(static_cast<unsigned char>(text[end]))) +
                    literal);
                ++end;
            } else {
                pieces.push_back(std::string(1, '\0') + literal);
            }
        } else {
            if (end == std::string::npos)
                end = text.size();
            // A code must be exactly one character, so an empty piece (as in "A,," or a trailing
            // comma) or "AB" fails.
            if (end - pos != 1)
                return false;
            pieces.push_back(std::string(
                1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])))));
        }
        if (end >= text.size())
            break;
        pos = end + 1;
    }
    return !pieces.empty();
}

// "TAG=VALUE", "!TAG", "^C" or "!^C".
bool parseCondition(const QString &text, KeyRule &rule) {
    bool ok = false;
    // "^C" requires subfield C to have a non-blank value, and "!^C" requires it to have none;
    // codes are upper-cased ASCII.
    if (text.startsWith("!^") || text.startsWith('^')) {
        const QString code = text.mid(text.indexOf('^') + 1);
        if (code.size() != 1 || code[0].unicode() >= 128)
            return false;
        const char c = static_cast<char>(std::toupper(code[0].unicode()));
        (text.startsWith('!') ? rule.whenNotSubfields : rule.whenSubfields) += c;
        return true;
    }
    // "!TAG" skips the rule for any record that has that tag.
    if (text.startsWith('!')) {
        const int tag = text.mid(1).toInt(&ok);
        if (ok && tag > 0)
            rule.whenAbsent.push_back(tag);
        return ok && tag > 0;
    }
    const qsizetype eq = text.indexOf('=');
    // Only one "TAG=VALUE" condition per rule: a second one fails the line. The value is
    // upper-cased for comparison.
    if (eq <= 0 || rule.whenTag != 0)
        return false;
    rule.whenTag = text.left(eq).toInt(&ok);
    rule.whenValue = UpperCaseUtf8(text.mid(eq + 1).toStdString());
    return ok && rule.whenTag > 0;
}

// Whether an occurrence has (or lacks) the subfields a rule names.
bool occurrenceQualifies(const KeyRule &rule, const std::string &field) {
    // A blank value counts as absent.
    for (const char code : rule.whenSubfields)
        if (trimmed(valueOf(field, code)).empty())
            return false;
    for (const char code : rule.whenNotSubfields)
        if (!trimmed(valueOf(field, code)).empty())
            return false;
    return true;
}

} // namespace

bool loadKeyTable(const QString &path, std::vector<KeyRule> &rules, QString &error) {
    // Cleared first, so a failed load leaves no rules.
    rules.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path;
        return false;
    }
    return parseKeyTable(file.readAll(), path, rules, error);
}

bool parseKeyTable(const QByteArray &text, const QString &path, std::vector<KeyRule> &rules,
                   QString &error) {
    rules.clear();
    // Line numbers start at 1 for error messages; trimming also removes a trailing "\r".
    const QList<QByteArray> lines = text.split('\n');
    int lineNumber = 0;
    for (const QByteArray &bytes : lines) {
        ++lineNumber;
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Parts are split on spaces: prefix, tag, subfield, mode, and then any conditions. "\"\""
        // stands for an empty prefix.
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        KeyRule rule;
        bool ok = parts.size() >= 4;
        if (ok) {
            rule.prefix = parts[0] == "\"\"" ? std::string() : parts[0].toStdString();
            rule.tag = parts[1].toInt(&ok);
        }
        if (ok) {
            const QString sub = parts[2];
            // "-" takes the whole field; any single ASCII character is taken as the code, so "*"
            // takes the text before the first "^".
            if (sub == "-")
                rule.subfield = 0;
            else if (sub.size() == 1 && sub[0].unicode() < 128)
                rule.subfield = static_cast<char>(sub[0].unicode());
            else
                ok = false;
            // The mode is lower-cased, so "WORDS" also works. concat re-reads the original part,
            // so its literals keep their case.
            const QString mode = parts[3].toLower();
            if (mode == "whole") {
                rule.mode = KeyRule::Mode::Whole;
            } else if (mode == "words") {
                rule.mode = KeyRule::Mode::Words;
            } else if (mode.startsWith("join:")) {
                rule.mode = KeyRule::Mode::Join;
                // "join:700,+701" stores 700 and -701: the negative sign marks a tag joined
                // without a "-" before it.
                for (const QString &piece : mode.mid(5).split(',')) {
                    const bool direct = piece.startsWith('+');
                    const int tag = piece.mid(direct ? 1 : 0).toInt(&ok);
                    ok = ok && tag > 0;
                    if (!ok)
                        break;
                    rule.joinTags.push_back(direct ? -tag : tag);
                }
            } else if (mode.startsWith("parts:") && mode.size() > 6) {
                rule.mode = KeyRule::Mode::Parts;
                rule.parts = asciiUpperCase(mode.mid(6).toStdString());
            } else if (mode.startsWith("concat:") && mode.size() > 7) {
                rule.mode = KeyRule::Mode::Concat;
                ok = parseConcatPieces(parts[3].mid(7).toStdString(), rule.pieces);
            } else if (mode == "bare") {
                rule.mode = KeyRule::Mode::Bare;
            } else if (mode == "parent") {
                rule.mode = KeyRule::Mode::Parent;
            } else if (mode.startsWith("right:")) {
                rule.mode = KeyRule::Mode::Right;
                rule.width = mode.mid(6).toInt(&ok);
                // A right width must be from 1 to 255.
                ok = ok && rule.width > 0 && rule.width <= 255;
            } else {
                ok = false;
            }
        }
        for (qsizetype c = 4; ok && c < parts.size(); ++c)
            ok = parseCondition(parts[c], rule);
        // A tag of 0, or one that is not a number, also fails the line.
        if (!ok || rule.tag <= 0) {
            error = path + ":" + QString::number(lineNumber) +
                    ": expected \"prefix tag subfield mode [conditions]\"";
            return false;
        }
        rules.push_back(rule);
    }
    return true;
}

std::vector<std::pair<std::string, Posting>>
InvertedFile::termsOf(int mfn, const TStringList &fields) const {
    std::vector<std::pair<std::string, Posting>> out;
    for (const KeyRule &rule : rules_) {
        // Compared against the line IndexOfObject returns for the tag, trimmed and upper-cased.
        if (rule.whenTag != 0) {
            const int at = fields.IndexOfObject(rule.whenTag);
            if (at < 0 || UpperCaseUtf8(trimmed(fields[at])) != rule.whenValue)
                continue;
        }
        if (std::any_of(rule.whenAbsent.begin(), rule.whenAbsent.end(),
                        [&](int tag) { return fields.IndexOfObject(tag) >= 0; }))
            continue;
        // Counts every occurrence of the tag, qualifying or not, so postings carry the
        // occurrence's number in the record.
        int occurrence = 0;
        for (const auto &field : fields) {
            if (field.object != rule.tag)
                continue;
            ++occurrence;
            if (!occurrenceQualifies(rule, field.text))
                continue;
            std::string value = trimmed(valueOf(field.text, rule.subfield));
            // Occurrences with a blank value give no term, except in Bare mode.
            if (value.empty() && rule.mode != KeyRule::Mode::Bare)
                continue;
            // The position starts at 1; only Words gives each word its own position.
            Posting posting{mfn, static_cast<std::uint16_t>(rule.tag),
                            static_cast<std::uint16_t>(occurrence), 1};
            // Bare indexes the prefix alone. Parent keeps the value up to its last dot ("1.2.3"
            // gives "1.2"), or the prefix alone when there is no dot.
            if (rule.mode == KeyRule::Mode::Bare || rule.mode == KeyRule::Mode::Parent) {
                const auto dot = value.rfind('.');
                value = rule.mode == KeyRule::Mode::Bare || dot == std::string::npos
                            ? std::string()
                            : value.substr(0, dot);
                out.emplace_back(cutTerm(rule.prefix + UpperCaseUtf8(value)), posting);
                continue;
            }
            // Pads with spaces on the left up to the width; longer values stay as they are.
            // Example: width 5 and "12" give "   12".
            if (rule.mode == KeyRule::Mode::Right && static_cast<int>(value.size()) < rule.width)
                value.insert(0, static_cast<std::size_t>(rule.width) - value.size(), ' ');
            if (rule.mode == KeyRule::Mode::Words) {
                std::uint16_t position = 0;
                // Each word becomes its own term, numbered 1, 2, ... within the occurrence.
                for (const std::string &word : wordsOf(UpperCaseUtf8(value))) {
                    posting.position = ++position;
                    out.emplace_back(cutTerm(rule.prefix + word), posting);
                }
                continue;
            }
            if (rule.mode == KeyRule::Mode::Parts) {
                // Each non-blank subfield, in the rule's order, is followed by "-": parts "AB"
                // over "^aX^bY" give "X-Y-"; no values give no term.
                value.clear();
                for (const char code : rule.parts)
                    if (const std::string part = trimmed(valueOf(field.text, code)); !part.empty())
                        value += part + "-";
                if (value.empty())
                    continue;
            }
            if (rule.mode == KeyRule::Mode::Concat) {
                value.clear();
                bool anyValue = false;
                // "\0" pieces are plain literals; "\1" pieces add their literal only before a
                // non-blank value. Literals alone do not make a term, because only subfield values
                // set anyValue.
                for (const std::string &piece : rule.pieces) {
                    if (piece.front() == '\0') {
                        value += piece.substr(1);
                        continue;
                    }
                    if (piece.front() == '\1') {
                        const std::string part = trimmed(valueOf(field.text, piece[1]));
                        if (!part.empty())
                            value += piece.substr(2) + part;
                        anyValue = anyValue || !part.empty();
                        continue;
                    }
                    const std::string part = trimmed(valueOf(field.text, piece.front()));
                    anyValue = anyValue || !part.empty();
                    value += part;
                }
                if (!anyValue)
                    continue;
            }
            if (rule.mode == KeyRule::Mode::Join) {
                // Each join tag adds the trimmed value of the line IndexOfObject finds for it
                // (empty when the tag is absent). Example: "X" with 700 = "Y" and +701 = "Z" gives
                // "X-YZ".
                for (const int joinTag : rule.joinTags) {
                    const int at = fields.IndexOfObject(joinTag < 0 ? -joinTag : joinTag);
                    const std::string other = at < 0 ? std::string() : trimmed(fields[at]);
                    value += joinTag < 0 ? other : "-" + other;
                }
            }
            // Only the value is upper-cased; the prefix goes in as written. Either way the term is
            // cut to the byte limit.
            out.emplace_back(cutTerm(rule.prefix + UpperCaseUtf8(value)), posting);
        }
    }
    return out;
}

void PostingList::insert(const Posting &posting) {
    // first_ holds the smallest posting and rest_ the others in ascending order; a posting equal
    // to one already held is ignored. count_ is 0 only when the list is empty.
    if (count_ == 0) {
        first_ = posting;
    } else if (posting < first_) {
        rest_.insert(rest_.begin(), first_);
        first_ = posting;
    } else if (posting == first_) {
        return;
    } else if (rest_.empty() || rest_.back() < posting) {
        rest_.push_back(posting);
    } else {
        // at is never end here, because rest_.back() is not less than posting.
        const auto at = std::lower_bound(rest_.begin(), rest_.end(), posting);
        if (*at == posting)
            return;
        rest_.insert(at, posting);
    }
    count_ = static_cast<std::uint32_t>(rest_.size() + 1);
}

// The postings are in MFN order, so a record's postings are one run: found by
// binary search and erased in place.
void PostingList::removeMfn(int mfn) {
    if (count_ == 0)
        return;
    const auto from = std::lower_bound(rest_.begin(), rest_.end(), mfn,
                                       [](const Posting &p, int m) { return p.mfn < m; });
    const auto to = std::upper_bound(from, rest_.end(), mfn,
                                     [](int m, const Posting &p) { return m < p.mfn; });
    rest_.erase(from, to);
    // When first_ belongs to this record, the smallest remaining posting takes its place; a list
    // left empty is reset.
    if (first_.mfn == mfn) {
        if (rest_.empty()) {
            *this = PostingList();
            return;
        }
        first_ = rest_.front();
        rest_.erase(rest_.begin());
    }
    count_ = static_cast<std::uint32_t>(rest_.size() + 1);
}

void PostingList::remove(const Posting &posting) {
    if (count_ == 0)
        return;
    if (first_ == posting) {
        if (rest_.empty()) {
            *this = PostingList();
            return;
        }
        first_ = rest_.front();
        rest_.erase(rest_.begin());
    } else {
        const auto at = std::lower_bound(rest_.begin(), rest_.end(), posting);
        // A posting not held leaves the list unchanged.
        if (at == rest_.end() || !(*at == posting))
            return;
        rest_.erase(at);
    }
    count_ = static_cast<std::uint32_t>(rest_.size() + 1);
}

std::string_view InvertedFile::keep(std::string_view term) {
    constexpr std::size_t kBlock = 64 * 1024;
    // A term that does not fit in the current block starts a new one; the old block's leftover
    // space stays unused. The returned view stays valid because blocks are never freed or moved.
    if (blocks_.empty() || blockUsed_ + term.size() > kBlock) {
        blocks_.push_back(std::make_unique<char[]>(kBlock));
        blockUsed_ = 0;
    }
    char *at = blocks_.back().get() + blockUsed_;
    std::copy(term.begin(), term.end(), at);
    blockUsed_ += term.size();
    return {at, term.size()};
}

void InvertedFile::addRecord(int mfn, const TStringList &fields) {
    for (auto &[term, posting] : termsOf(mfn, fields)) {
        // The lookup uses the temporary text; only a new term's text is copied by keep to become
        // the key.
        auto it = terms_.find(std::string_view(term));
        if (it == terms_.end())
            it = terms_.emplace(keep(term), PostingList()).first;
        it->second.insert(posting);
    }
}

// The text of a term that goes stays in its block until the server ends.
void InvertedFile::updateRecord(int mfn, const TStringList &before, const TStringList &after) {
    using Entry = std::pair<std::string, Posting>;
    // Sorting and dropping duplicates is needed for set_difference, so that a pair given twice
    // counts once.
    const auto sorted = [&](const TStringList &fields) {
        std::vector<Entry> entries = termsOf(mfn, fields);
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        return entries;
    };
    const std::vector<Entry> old = sorted(before), now = sorted(after);
    std::vector<Entry> gone, added;
    // gone holds pairs only the old fields gave, and added pairs only the new ones give; both stay
    // sorted by term, so each term's pairs in gone are one run.
    std::set_difference(old.begin(), old.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), old.begin(), old.end(), std::back_inserter(added));
    for (std::size_t i = 0, end; i < gone.size(); i = end) {
        const std::string &term = gone[i].first;
        // [i, end) is the run of pairs in gone for this term.
        for (end = i; end < gone.size() && gone[end].first == term;)
            ++end;
        auto it = terms_.find(std::string_view(term));
        if (it == terms_.end())
            continue;
        // A term the record no longer gives at all loses its postings at once.
        const auto kept = std::lower_bound(now.begin(), now.end(), term,
                                           [](const Entry &e, const std::string &t) { return e.first < t; });
        // When the term is still given, only its gone postings are removed, and the ones it still
        // gives stay.
        if (kept == now.end() || kept->first != term)
            it->second.removeMfn(mfn);
        else
            for (std::size_t k = i; k < end; ++k)
                it->second.remove(gone[k].second);
        // A term left with no postings leaves the map.
        if (it->second.empty())
            terms_.erase(it);
    }
    for (const auto &[term, posting] : added) {
        auto it = terms_.find(std::string_view(term));
        if (it == terms_.end())
            it = terms_.emplace(keep(term), PostingList()).first;
        it->second.insert(posting);
    }
}

void InvertedFile::compact() {
    // Each list is shrunk in place; no term or posting changes.
    for (auto &[term, list] : terms_)
        list.shrink();
}

const PostingList *InvertedFile::postings(std::string_view term) const {
    const auto it = terms_.find(term);
    // nullptr when no record gives the term.
    return it == terms_.end() ? nullptr : &it->second;
}

} // namespace kvts
