// Per textbook: which of its disciplines count in the current half-year, its
// analogues and electronic resources, and its copies in all, per fund and per
// branch.
#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "provision/KKORun.h"
#include "server/Commands.h"

namespace kko {

namespace {

std::vector<std::string> fieldsOf(const TStringList &record, int tag) {
    std::vector<std::string> fields;
    // Field n's text is at record[n + 3], following the layout that GetFieldCount and GetFieldTag
    // index. The fields are kept in record order.
    for (int n = 1; n <= GetFieldCount(record); ++n)
        if (GetFieldTag(record, n) == tag)
            fields.push_back(record[n + 3]);
    return fields;
}

// An integer subfield that tells the half-year by its parity; a value that is
// no number reads as the given default.
int parityValue(const std::string &value, int fallback) {
    // Callers pass a default that fails their parity test: 1 for spring, which wants even, and 2
    // for autumn, which wants odd. So a ^F that is not a number counts in neither half-year.
    int n = 0;
    return tryStrToInt(value, n) ? n : fallback;
}

std::string mfnText(const TRecordData &data) {
    return "MFN=" + std::to_string(data.Mfn);
}

// The copies one 910 occurrence adds: status as the caller compares it.
struct TCopies {
    // False when the status excludes the occurrence; n and weighted then stay 0.
    bool counted = false;
    int n = 0;
    // The copy count after the ^= weight is applied.
    int weighted = 0;
};

TCopies copiesOf(TRun &run, const TRecordData &data, const std::string &field,
                 const std::string &status, bool group) {
    TCopies c;
    const std::string weight = GetSubfield(field, "=");
    // A weight applies only when ^= is present and not "0".
    const bool weighs = !weight.empty() && weight != "0";
    if (group) {
        // A group occurrence (status U) is always counted: ^1 gives its copies, multiplied by ^=
        // when weighted. Example: ^1 5 and ^= 2 give n 5 and weighted 10; without ^= both are 5.
        c.counted = true;
        c.n = SubfieldInt(run, data, field, "1");
        c.weighted = weighs ? c.n * SubfieldInt(run, data, field, "=") : c.n;
        return c;
    }
    if (run.statusYesKo.empty())
        c.counted = status != "C" && status != "c" && status != "2" && status != "6" &&
                    status != "7" && status != "4";
    else
        // A text test, as the setting has always been read: "0," also finds "10,".
        c.counted = (run.statusYesKo + ",").find(status + ",") != std::string::npos;
    if (!c.counted)
        return c;
    // Status C reaches this line only when statusYesKo lists it, because the default list excludes
    // C. Then ^1 gives the count; every other status counts one copy.
    c.n = status == "C" ? SubfieldInt(run, data, field, "1") : 1;
    // Here ^= replaces the count instead of multiplying it: one copy with ^= 3 gives weighted 3.
    c.weighted = weighs ? SubfieldInt(run, data, field, "=") : c.n;
    return c;
}

Rec_Fond &fundEntry(TRecordData &data, const std::string &name) {
    // Fund names are matched exactly. A fund seen for the first time is appended with zero counts.
    for (Rec_Fond &fund : data.Funds)
        if (fund.Name == name)
            return fund;
    data.Funds.push_back({});
    data.Funds.back().Name = name;
    return data.Funds.back();
}

Rec_Filial_692 *branchEntry(TRecordData &data, const std::string &code, bool add) {
    // Branch codes are compared upper-cased. With add false, an unknown code gives nullptr.
    for (Rec_Filial_692 &branch : data.Branches)
        if (UpperCaseUtf8(branch.Code) == UpperCaseUtf8(code))
            return &branch;
    if (!add)
        return nullptr;
    data.Branches.push_back({});
    data.Branches.back().Code = code;
    return &data.Branches.back();
}

} // namespace

std::string FirstLine(const std::string &wireText) {
    TStringList lines;
    // The wire text's line breaks are decoded first, so only the first line of the answer is
    // returned.
    lines.SetText(DecodeLineBreaks(wireText));
    return lines[0];
}

int SubfieldInt(TRun &run, const TRecordData &data, const std::string &field, const char *code) {
    const std::string value = GetSubfield(field, code);
    int n = 0;
    // An empty subfield gives 0 with no notice; a text that is not a number gives 0 with a notice
    // naming the MFN.
    if (value.empty() || tryStrToInt(value, n))
        return n;
    run.Notice(
        Utf8ToAnsiText(mfnText(data) + ": ^" + code + " \"" + value + "\" не число, взято 0"));
    return 0;
}

bool ReadAndClassify(TRun &run, TRecordData &data) {
    const int rc = RequestReadRecord(run.database, data.Mfn, false, data.Record);
    // The record is kept only when the read returns 1, the record was read whole and its first
    // line is "0". Otherwise a problem line quotes that first line.
    if (rc != 1 || recordNeverReadWhole(data.Record) || data.Record[0] != "0") {
        run.Problem(mfnText(data) + Utf8ToAnsiText(" - запись не прочитана (") + data.Record[0] +
                    ")");
        return false;
    }
    const std::vector<std::string> disciplines = fieldsOf(data.Record, 691);
    // In store mode with target tag 693, a successful ClearCurrentValues replaces the problem
    // line. The record is dropped either way.
    if (disciplines.empty()) {
        // No link is left: current values of the links that were are emptied.
        if (!(run.storeMode && run.targetTag == 693 && ClearCurrentValues(run, data)))
            run.Problem(mfnText(data) + Utf8ToAnsiText(" - нет поля 691"));
        return false;
    }
    const bool spring = run.spring();
    const std::string branch = cp1251UpperCase(run.branchCode);
    for (const std::string &occurrence : disciplines) {
        const std::string f = GetSubfield(occurrence, "F");
        int dummy = 0;
        if (!f.empty() && !tryStrToInt(f, dummy))
            run.Notice(Utf8ToAnsiText(mfnText(data) + ": 691^F \"" + f + "\" не число"));
        // In spring an occurrence counts when it has ^9 or an even ^F; in autumn, when it has ^0
        // or an odd ^F. Example: ^F 3 counts only in autumn.
        const bool halfYear = spring ? !GetSubfield(occurrence, "9").empty() ||
                                           (!f.empty() && parityValue(f, 1) % 2 == 0)
                                     : !GetSubfield(occurrence, "0").empty() ||
                                           (!f.empty() && parityValue(f, 2) % 2 != 0);
        const bool selection =
            run.selectionValue.empty() ||
            UpperCaseUtf8(occurrence).find(run.selectionValue) != std::string::npos;
        const std::string kind = cp1251UpperCase(Utf8ToAnsiText(GetSubfield(occurrence, "G")));
        const bool literature =
            run.literatureType.empty() ||
            (run.literatureType == "O" && kind.find(Utf8ToAnsiText("ОСН")) != std::string::npos) ||
            (run.literatureType == "D" && kind.find(Utf8ToAnsiText("ДОП")) != std::string::npos);
        const bool inBranch =
            run.branchMode != 2 ||
            cp1251UpperCase(Utf8ToAnsiText(GetSubfield(occurrence, "L"))) == branch;
        // State 3 means the current half-year, 2 means semester counting is off, and 1 means
        // outside the half-year but shown. The record keeps the highest state over its
        // occurrences.
        int state = 0;
        if (selection && literature && inBranch) {
            if (halfYear)
                state = 3;
            else if (!run.semesterCounting)
                state = 2;
            else if (run.showNoCurrentSem)
                state = 1;
        }
        data.State = std::max(data.State, state);

        if (run.collectKeys) {
            // The key is "?" with ^A ^N ^C ^V ^O, then "-S" and ^F, upper-cased: ^A 1, ^C 2 and ^F
            // 3 give "?12-S3". It is added to ReaderKeys once, compared in ASCII upper case.
            std::string key = "?";
            for (const char *code : {"A", "N", "C", "V", "O"})
                key += GetSubfield(occurrence, code);
            key = UpperCaseUtf8(key + "-S" + f);
            TStringList &keys = run.state.Provision.ReaderKeys;
            bool known = false;
            for (const auto &item : keys)
                known = known || asciiUpperCase(item.text) == asciiUpperCase(key);
            if (!known)
                keys.Append(key);
        }
    }
    // Store mode keeps every record that has 691. Otherwise only states 2 and 3 go on to
    // CountCopies; state 1 adds a no-semester row and is dropped.
    if (run.storeMode || data.State >= 2)
        return true;
    // Said whether or not the run is traced.
    if (run.protocol)
        run.protocol->Append(Utf8ToAnsiText("Нет в семестре"));
    if (data.State == 1)
        AddNoSemesterRow(run, data);
    return false;
}

bool CountCopies(TRun &run, TRecordData &data) {
    const TWorkstationSettings &s = run.settings();
    TStringList answer;
    // The analogues' copies and the branches' students go into the values the
    // record is given: a value that cannot stand as a term leaves the record
    // out with a line naming it, never counted by an altered term.
    const auto refused = [&run, &data](const TServerValue &value) {
        // Returns false, so `return refused(term)` ends CountCopies with the record left out.
        run.Problem(mfnText(data) + " - " + WideToAnsi(ValueRefusalText(value, true)));
        return false;
    };

    // Analogues: a record that is itself an analogue, or the analogues it lists.
    TSearchQuery analogueQuery;
    for (const std::string &occurrence : fieldsOf(data.Record, 699)) {
        const std::string u = GetSubfield(occurrence, "U");
        // A ^U "0" marks the record as an analogue and ends the scan. Terms from earlier
        // occurrences stay in the query.
        if (u == "0") {
            data.IsAnalogue = true;
            ++run.analogueRecords;
            break;
        }
        const std::string w = GetSubfield(occurrence, "W");
        // A ^U "1" with a ^W adds a term made of the PrefShifr prefix and the ^W code. This is
        // done in store mode or when analogElRes is "1".
        if (u == "1" && !w.empty() && (run.storeMode || run.analogElRes == "1")) {
            const TSearchTermValue term = SearchTerm(AnsiToUtf8Text(s.Text(Key("PrefShifr"))), w);
            if (!term)
                return refused(term);
            analogueQuery += term;
        }
    }
    if (!analogueQuery.IsEmpty()) {
        // On a good answer (result 1 and first line "0") each line from index 2 is a found
        // analogue. The first line of its formatted text is added as a copy count.
        if (RequestSearch(run.database, analogueQuery, 0, 1, "@" + s.Text(Key("PftForEkzCom")),
                          answer) == 1 &&
            answer[0] == "0" && answer.Count() > 2)
            for (int i = 2; i < answer.Count(); ++i)
                data.Total.AnalogueCopies += StrToIntOrZero(FirstLine(answer[i]));
        if (run.analogElRes == "1") {
            std::string name = s.Text(Key("PftElectroName"));
            // The format name is cut at its first '.'; a name without one stays whole.
            name = name.substr(0, name.find('.'));
            if (RequestSearch(run.database, analogueQuery, 0, 1, "@" + name, answer) == 1 &&
                answer[0] == "0")
                for (int i = 2; i < answer.Count(); ++i)
                    if (StrToIntOrZero(FirstLine(answer[i])) > 0)
                        data.Electronic = 2;
        }
    }

    // The record itself as an electronic resource.
    const std::string &electro = run.state.Provision.ElectroFormat;
    // The record's own format giving "1" sets 1, which overrides an earlier 2.
    if (!electro.empty() && RequestFormatRecord(run.database, data.Mfn, electro, answer) == 1 &&
        answer[0] == "0" && FirstLine(answer[1]) == "1")
        data.Electronic = 1;

    const std::vector<std::string> disciplines = fieldsOf(data.Record, 691);
    // Branches named by the disciplines of the half-year (store mode).
    if (run.storeMode)
        for (const std::string &occurrence : disciplines) {
            const std::string code = UpperCaseUtf8(GetSubfield(occurrence, "L"));
            const std::string link =
                UpperCaseUtf8(GetSubfield(occurrence, run.spring() ? "9" : "0"));
            if (code.empty() || link.empty())
                continue;
            const TSearchTermValue term = SearchTerm("!", link);
            if (!term)
                return refused(term);
            Rec_Filial_692 &branch = *branchEntry(data, code, true);
            branch.Query += term;
        }

    // Copies.
    const std::string branchUtf8 = UpperCaseUtf8(AnsiToUtf8Text(run.branchCode));
    const std::vector<std::string> copies = fieldsOf(data.Record, 910);
    const bool fundsMenu = !run.funds.IsEmpty();
    for (const std::string &occurrence : copies) {
        const std::string status = UpperCaseUtf8(GetSubfield(occurrence, "A"));
        if (status.empty())
            continue;
        // Status U is counted as a group; the status was upper-cased above, so "u" counts as U
        // here.
        const TCopies c = copiesOf(run, data, occurrence, status, status == "U");
        if (run.branchMode == 2) {
            // In branch mode 2, only status C copies whose ^D equals the branch are counted,
            // always as ^1 times ^=. Example: ^1 4 and ^= 3 add 4 copies and 12 weighted. Nothing
            // reaches the totals or the funds.
            if (status == "C" && UpperCaseUtf8(GetSubfield(occurrence, "D")) == branchUtf8) {
                const std::string weight = GetSubfield(occurrence, "=");
                const int n = SubfieldInt(run, data, occurrence, "1");
                data.Filial.Copies += n;
                data.Filial.CopiesWeighted += !weight.empty() && weight != "0"
                                                  ? n * SubfieldInt(run, data, occurrence, "=")
                                                  : n;
                data.HasCopies = true;
            }
            continue;
        }
        const std::string fund = UpperCaseUtf8(GetSubfield(occurrence, "T"));
        // With a fund menu, an occurrence with ^T only registers its fund, which the second pass
        // counts. One without ^T counts as outside the funds when counted. An uncounted C in store
        // mode adds ^1 to an existing ^D branch instead.
        if (fundsMenu && !fund.empty()) {
            fundEntry(data, fund);
        } else if (fundsMenu) {
            if (c.counted) {
                data.Total.OutsideCopies += c.n;
                data.Total.OutsideWeighted += c.weighted;
            } else if (run.storeMode && status == "C") {
                if (Rec_Filial_692 *branch =
                        branchEntry(data, UpperCaseUtf8(GetSubfield(occurrence, "D")), false))
                    branch->Copies += SubfieldInt(run, data, occurrence, "1");
            }
        }
        // The totals also include copies that belong to funds.
        if (c.counted) {
            data.Total.Copies += c.n;
            data.Total.CopiesWeighted += c.weighted;
            data.HasCopies = true;
        }
    }

    // Each fund counted again over its own occurrences, the status as written.
    for (Rec_Fond &fund : data.Funds) {
        for (const std::string &occurrence : copies) {
            const std::string status = GetSubfield(occurrence, "A");
            if (status.empty() || UpperCaseUtf8(GetSubfield(occurrence, "T")) != fund.Name)
                continue;
            const TCopies c =
                copiesOf(run, data, occurrence, status, status == "U" || status == "u");
            if (c.counted) {
                fund.Copies += c.n;
                fund.CopiesWeighted += c.weighted;
            }
        }
    }
    // Weighted copies outside every fund, plus those of each fund except "З/О".
    data.NozoWeighted = data.Total.OutsideWeighted;
    for (const Rec_Fond &fund : data.Funds)
        if (fund.Name != "З/О")
            data.NozoWeighted += fund.CopiesWeighted;

    // The run's counters.
    if (run.branchMode == 2) {
        run.copies += data.Filial.Copies;
        run.copiesWeighted += data.Filial.CopiesWeighted;
        run.branchCopies += data.Filial.Copies;
        run.branchCopiesWeighted += data.Filial.CopiesWeighted;
    } else {
        run.copies += data.Total.Copies;
        run.copiesWeighted += data.Total.CopiesWeighted;
    }
    // A record counts as provided when it is not an analogue and has copies or an electronic form.
    if (!data.IsAnalogue && (data.HasCopies || data.Electronic != 0))
        ++run.providedRecords;
    ++run.recordsProcessed;
    ++run.state.ProvisionCounters[kProcessedRecords];
    if (data.Electronic != 0)
        ++run.electronicRecords;
    // In autumn, any positive even ^F marks that the record also has a spring discipline.
    if (!run.spring())
        for (const std::string &occurrence : disciplines) {
            int f = 0;
            if (tryStrToInt(GetSubfield(occurrence, "F"), f) && f > 0 && f % 2 == 0)
                data.HasSpring = true;
        }
    return true;
}

} // namespace kko
