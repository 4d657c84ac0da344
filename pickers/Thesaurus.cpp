/*
 * Reads thesaurus records into terms, and builds the searches and lists that the thesaurus picker
 * shows. Search hits come from RequestSearch as answer lines from the third on, each a hit record
 * with its MFN as the line's object, and TezTermOfRecord reads them with answerForm true.
 * ClimbThesaurus reads one record list by MFN, then runs a "T=" search for each broader term in
 * turn. The full view and the fragment order work only on the record or hits they are given and
 * keep no state of their own.
 */
#include "pickers/Thesaurus.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/SortHelpers.h"
#include "common/TextUtils.h"
#include "common/WordEndings.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "worksheet/WsLibrary.h"

#include <algorithm>

namespace {

// The first occurrence of a field: from line 4 in a record list, from line 3
// in a hit's record (the answer form has no identifier line).
std::string tezField(const TStringList &record, int tag, bool answerForm) {
    for (int i = answerForm ? 3 : 4; i < record.Count(); ++i) {
        if (record.Objects(i) == tag)
            return record[i];
    }
    // No occurrence gives an empty string, the same as an occurrence with empty text.
    return {};
}

bool tezHasField(const TStringList &record, int tag, bool answerForm) {
    // So a field that is present but has empty text counts as absent.
    return !tezField(record, tag, answerForm).empty();
}

} // namespace

TTezTerm TezTermOfRecord(const TStringList &record, int mfn, bool answerForm) {
    TTezTerm term;
    term.Mfn = mfn;
    term.Term = UpperCaseUtf8(tezField(record, 1, answerForm));
    term.Broader = UpperCaseUtf8(tezField(record, 4, answerForm));
    term.HasNarrower = tezHasField(record, 5, answerForm);
    // Field 2 equal to "1" marks a descriptor. Its status adds 1 for a broader term and 2 for
    // narrower terms, so both give 3 and neither gives 0.
    if (tezField(record, 2, answerForm) == "1") {
        term.Status = (term.Broader.empty() ? 0 : 1) + (term.HasNarrower ? 2 : 0);
        term.Level = StrToIntOrZero(tezField(record, 14, answerForm));
    } else {
        // A non-descriptor without entries counts as one with field 6.
        term.Status = tezHasField(record, 8, answerForm)   ? 6
                      : tezHasField(record, 7, answerForm) ? 5
                                                           : 4;
        term.Level = -1;
    }
    return term;
}

std::vector<TTezTerm> SearchThesaurus(const TSearchQuery &expression) {
    std::vector<TTezTerm> terms;
    TStringList answer;
    RequestSearch(kThesaurusDatabase, expression, 0, 1, "mpl,&UNIFOR('+0')", answer);
    // Hits are read from the third answer line on; each line's object is the hit's MFN.
    for (int i = 2; i < answer.Count(); ++i) {
        TStringList record;
        TextToRecord(record, answer[i]);
        terms.push_back(TezTermOfRecord(record, answer.Objects(i), true));
    }
    return terms;
}

TSearchQuery TezFragmentExpression(const TStringList &words, bool morphology) {
    // A look-up that only shows: what cannot stand in a term is left out.
    TSearchQuery expression;
    for (int i = 0; i < words.Count(); ++i)
        expression *= TSearchQuery::Lenient(
            "K=", words[i], morphology ? TTermForm::Morphology : TTermForm::Truncated);
    return expression;
}

TStringList TezFragmentWords(const std::string &text) {
    TStringList stopWords;
    GetServerTextFile("10", kThesaurusDatabase, "TEZ.STW", stopWords);
    // The stop-word file is 8-bit text while the fragment is UTF-8, so each stop word is converted
    // before the split can match it.
    for (int i = 0; i < stopWords.Count(); ++i)
        stopWords.Put(i, AnsiToUtf8Text(stopWords[i]));
    TStringList words;
    SplitIntoWords(text, {}, stopWords, true, &WsState().Alphabet, words);
    return words;
}

TTezChain ClimbThesaurus(int mfn) {
    TTezChain chain;
    TStringList record;
    RequestReadRecord(kThesaurusDatabase, mfn, false, record);
    TTezTerm current = TezTermOfRecord(record, mfn, false);
    // A record without field 1 text yields an empty chain, without even the term itself.
    if (current.Term.empty())
        return chain;
    chain.Terms.push_back(current.Term);
    while (!current.Broader.empty()) {
        // This is checked before the search: a broader term already in the chain means the terms
        // name each other, and climbing on would never end.
        if (std::find(chain.Terms.begin(), chain.Terms.end(), current.Broader) !=
            chain.Terms.end()) {
            chain.StoppedByCycle = true;
            break;
        }
        // The chain starts with one term and grows by one per step, so this stops it at 65 terms,
        // after kMaxTezDepth (64) steps.
        if (static_cast<int>(chain.Terms.size()) > kMaxTezDepth) {
            chain.StoppedByCycle = true;
            break;
        }
        const std::vector<TTezTerm> hits =
            SearchThesaurus(TSearchQuery::Lenient("T=", current.Broader));
        // No record holds the broader term, so the chain ends with it as the top-most term.
        if (hits.empty())
            break;
        // The hit whose term equals the broader term exactly is followed; if there is none, the
        // last hit is. The broader term is added to the chain either way.
        auto found = std::find_if(hits.begin(), hits.end(),
                                  [&](const TTezTerm &hit) { return hit.Term == current.Broader; });
        // It is copied before current is overwritten, because the chain gets the broader term as
        // named and not the followed hit's own term.
        const std::string broader = current.Broader;
        current = found != hits.end() ? *found : hits.back();
        chain.Terms.push_back(broader);
    }
    return chain;
}

namespace {

// The texts of a field's occurrences from the first up to the first missing
// one, upper case; maxCount stops earlier.
std::vector<std::string> tezOccurrences(const TStringList &record, int tag, int maxCount) {
    std::vector<std::string> texts;
    for (int k = 1; k <= maxCount; ++k) {
        const int n = FindFieldOccurrence(record, tag, k);
        if (n < 0)
            break;
        // Occurrences with empty text are kept here; TezFullItems skips them.
        texts.push_back(UpperCaseUtf8(GetFieldValue(record, n, {})));
    }
    return texts;
}

} // namespace

std::vector<TTezFullItem> TezFullItems(const TStringList &record, int mfn) {
    std::vector<TTezFullItem> items;
    const int first = FindFieldOccurrence(record, 2, 1);
    // The kind is told by field 2's first occurrence, as in TezTermOfRecord.
    const bool descriptor = first >= 0 && GetFieldValue(record, first, {}) == "1";
    // The first line is always the kind heading: message 208 with 835 for a descriptor or 836
    // otherwise.
    items.push_back({TTezFullItem::Heading, {}, {208, descriptor ? 835 : 836}, 0});
    const std::vector<std::string> own = tezOccurrences(record, 1, 1);
    // A descriptor's own term is a Term item and can be chosen; a non-descriptor's is an OwnTerm.
    // Both carry the record's MFN.
    if (!own.empty() && !own[0].empty())
        items.push_back({descriptor ? TTezFullItem::Term : TTezFullItem::OwnTerm, own[0], {}, mfn});
    auto group = [&](int message, int tag, int maxCount) {
        bool headed = false;
        for (const std::string &term : tezOccurrences(record, tag, maxCount)) {
            if (term.empty())
                continue;
            // The heading goes in just before the group's first non-empty term.
            if (!headed)
                items.push_back({TTezFullItem::Heading, {}, {message}, 0});
            headed = true;
            items.push_back({TTezFullItem::Term, term, {}, 0});
        }
    };
    // No occurrence count reaches this bound, so the groups given it take every occurrence.
    constexpr int kAll = 1 << 30;
    if (descriptor) {
        // Only the first broader term (field 4) is listed but every narrower term (field 5); in
        // the same way, only field 6's first occurrence is listed below.
        group(837, 4, 1);
        group(838, 5, kAll);
    } else {
        group(839, 6, 1);
        group(840, 7, kAll);
        group(841, 8, kAll);
    }
    return items;
}

std::vector<int> TezFragmentOrder(const std::vector<TTezTerm> &hits) {
    TStringList terms;
    // Each term carries its hit index as its object, so sorting the texts carries the indexes
    // along and reading the objects back gives the order. Example: terms B, A, C give 1, 0, 2.
    for (int i = 0; i < static_cast<int>(hits.size()); ++i)
        terms.AddObject(hits[static_cast<std::size_t>(i)].Term, i);
    SortUtf8Lines(terms);
    std::vector<int> order;
    order.reserve(hits.size());
    for (int r = 0; r < terms.Count(); ++r)
        order.push_back(terms.Objects(r));
    return order;
}
