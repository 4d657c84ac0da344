#include "TermReaders.h"

#include "common/Codecs.h"
#include "server/Commands.h"

#include <algorithm>

namespace {

using TermsRequest = int (*)(const std::string &, const TDictionaryTerm &, int, TStringList &);

int readTerms(TermsRequest request, const std::string &database, const TDictionaryTerm &startTerm,
              int count, TStringList &terms) {
    terms.Clear();
    TStringList answer;
    TDictionaryTerm current = startTerm;
    // Every answer after the first starts again at the last term read. Asking for
    // at least two terms then always brings one new term, so a portion of one
    // term without postings cannot make the reader ask for the same term for ever.
    bool repeatsCurrent = false;
    int result = 0;
    for (;;) {
        const int asked = repeatsCurrent ? std::max(count, 2) : count;
        result = request(database, current, asked, answer);
        const int received = answer.Count() - 1;
        if (result != 1 || received < 1)
            break;
        for (int i = 1; i < answer.Count(); ++i) {
            if (i == 1 && repeatsCurrent && answer[i] == current.Text())
                continue;
            if (answer.Objects(i) != 0)
                terms.AddObject(answer[i], answer.Objects(i));
        }
        if (received < asked || terms.Count() >= count)
            break;
        const std::string &last = answer[answer.Count() - 1];
        if (repeatsCurrent && last == current.Text())
            break; // the server gave nothing new: the dictionary ends here
        current = TDictionaryTerm::FromServer(last);
        repeatsCurrent = true;
    }
    while (terms.Count() > std::max(count, 0))
        terms.Delete(terms.Count() - 1);
    const bool startFound = !terms.IsEmpty() && terms[0] == UpperCaseUtf8(startTerm.Text());
    terms.Insert(0, startFound ? "0" : "-1");
    return result;
}

} // namespace

int ReadTermsWithPostings(const std::string &database, const TDictionaryTerm &startTerm, int count,
                          TStringList &terms) {
    return readTerms(&RequestTerms, database, startTerm, count, terms);
}

int ReadTermsBackWithPostings(const std::string &database, const TDictionaryTerm &startTerm,
                              int count, TStringList &terms) {
    return readTerms(&RequestTermsBack, database, startTerm, count, terms);
}
