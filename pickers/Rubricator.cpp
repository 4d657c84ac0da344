#include "pickers/Rubricator.h"

#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "server/Commands.h"

namespace {

// A hit's record comes in the server's answer form: the return code, the MFN
// and status, the version, then the fields (a line per field, its tag as the
// object), with no identifier line before them.
bool hitHasField(const TStringList &record, int tag, std::string *value = nullptr) {
    for (int i = 3; i < record.Count(); ++i) {
        if (record.Objects(i) == tag) {
            if (value)
                *value = record[i];
            return true;
        }
    }
    return false;
}

} // namespace

int RubricCodeLevel(const std::string &code) {
    return (static_cast<int>(code.size()) + 1) / 3;
}

// The rubricator's look-ups only read and show: what cannot stand in a term
// is left out of it.
TSearchQuery RubricLevelExpression(const std::string &code) {
    return TSearchQuery::Lenient("G=", code);
}

TSearchQuery RubricSeeAlsoExpression(const TStringList &record) {
    TSearchQuery expression;
    for (int k = 1;; ++k) {
        const int n = FindFieldOccurrence(record, 20, k);
        if (n < 0)
            break;
        const std::string term = GetFieldValue(record, n, {});
        if (term.empty())
            break;
        expression += TSearchQuery::Lenient({}, term);
    }
    return expression;
}

bool RubricCodeCharAccepted(const std::string &text, char c) {
    if (text.size() >= 8)
        return false;
    if (text.size() % 3 == 2)
        return c == '.';
    return c >= '0' && c <= '9';
}

std::vector<TRubricHit> SearchRubrics(const std::string &database, const TSearchQuery &expression) {
    std::vector<TRubricHit> hits;
    TStringList answer; // scratch list A
    RequestSearch(database, expression, 0, 1, "mpl,&UNIFOR('+0')", answer);
    for (int i = 2; i < answer.Count(); ++i) {
        TStringList record; // scratch list B
        TextToRecord(record, answer[i]);
        TRubricHit hit;
        hit.Mfn = answer.Objects(i);
        hitHasField(record, 3, &hit.Code);
        hitHasField(record, 2, &hit.Name);
        hit.SeeAlso = hitHasField(record, 20);
        hits.push_back(hit);
    }
    return hits;
}
