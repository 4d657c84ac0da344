/*
 * Works out the label and the student number shown for a curriculum tree node. Count dispatches on
 * the node's kind with the form upper-cased. A node is counted from the readers database when
 * AccessRDR is set and the node has no branch, and from the contingents in the curriculum database
 * when AccessRDR is off. With AccessRDR and a branch, the label gets no count. A count that cannot
 * be made shows the not-counted mark and adds its reason to the labels' Failure.
 * LastSpecialityCount links the calls: faculty and semester clear it, speciality sets it, and a
 * discipline counted from contingents reads it as its first number.
 */
#include "curriculum/StudentCounts.h"

#include "common/Codecs.h"
#include "common/TextUtils.h"
#include "main/StudentsForLink.h"
#include "server/Commands.h"

namespace {

const char *const kContingent = "Контингент:  ";
const char *const kByDiscipline = "По дисциплине:  ";

// Empty and "-" both count as an absent key part.
bool present(const std::string &part) {
    return !part.empty() && part != "-";
}

std::string upper(const std::string &text) {
    return UpperCaseUtf8(text);
}

const std::string kNotCounted(kStudentsNotCounted);

// The "not counted" mark of a count that failed; the reason joins the
// labels' failures.
std::string notCounted(TStudentLabels &labels, const std::string &why) {
    // The reasons of several failed counts in one label are kept one per line.
    if (!labels.Failure.empty())
        labels.Failure += "\n";
    labels.Failure += why;
    return kNotCounted;
}

std::string searchFailed(TStudentLabels &labels, const TSearchHits &hits) {
    return notCounted(labels, SearchFailureText(hits).toStdString());
}

// A number of students, or the mark when it could not be counted.
std::string countText(TStudentLabels &labels, const TStudentCount &count) {
    return count.Ok() ? std::to_string(count.Students) : notCounted(labels, count.Failure);
}

// A count's total, or empty when the search found nothing. A value that
// cannot stand in a term, or a search that fails, shows the mark rather than
// a number.
std::string totalText(TStudentLabels &labels, const std::string &db, const TSearchQuery &query) {
    const TSearchHits hits = CountCurriculum(db, query);
    if (hits.Failed)
        return searchFailed(labels, hits);
    return hits.Found ? std::to_string(hits.Total) : std::string();
}

// The autumn and the spring number of the contingents' key lines.
std::string halfYearsText(TStudentLabels &labels, const std::string &db, const std::string &pattern,
                          const TLinkLines &lines) {
    // Gives for example "12 (OC) / 9 (ВC)". Each half fails on its own, so one half may show the
    // mark while the other shows a number.
    return countText(labels, CountStudentsForLink(db, "O", pattern, '!', lines)) + " (OC) / " +
           countText(labels, CountStudentsForLink(db, "V", pattern, '!', lines)) + " (ВC)";
}

TSearchQuery contingentTermsQuery(const std::string &faculty, const std::string &branch,
                                  const std::string &form) {
    return QueryOfTerms({{branch.empty() ? "VFAK=" : "VFAKF=", faculty}, {"VFO=", form}});
}

// The readers of a faculty of the form: "FAK=" and "FO=" in one field occurrence.
TSearchQuery readersQuery(const std::string &faculty, const std::string &form) {
    return TSearchQuery::Joined(SearchTerm("FAK=", faculty), " (F) ", SearchTerm("FO=", form));
}

// Key lines of the contingents' field 68 texts that pass the filter.
template <typename Filter> TLinkLines keyLines(const TSearchHits &hits, Filter keep) {
    // Each kept field 68 text is added with the subfield codes "LOAFVCN" and the '!' separator.
    TLinkLines lines;
    for (const auto &hit : hits.Hits)
        if (keep(hit.text))
            lines.Add(hit.text, "LOAFVCN", '!');
    return lines;
}

bool sameNoCase(const std::string &a, const std::string &b) {
    return upper(a) == upper(b);
}

} // namespace

// Branch "", form "o", faculty "" and semester "" give "!O!!!!!!": four upper-cased parts joined
// by '!' and four more '!', converted to 8-bit.
std::string ContingentPattern(const std::string &branch, const std::string &form,
                              const std::string &faculty, const std::string &semester) {
    return Utf8ToAnsiText(upper(branch) + '!' + upper(form) + '!' + upper(faculty) + '!' +
                          upper(semester) + "!!!!");
}

// Present parts are run together without separators, and the semester follows "-S". Faculty EF,
// direction "-", speciality 01, no kind, form O and semester 3 give "?EF01O-S3".
std::string ReadersSpecialityKey(const TSpecRec &spec, const std::string &form) {
    std::string key = "?" + spec.Faculty;
    for (const std::string *part : {&spec.Direction, &spec.Speciality, &spec.Kind, &form})
        if (present(*part))
            key += *part;
    if (present(spec.Semester))
        key += "-S" + spec.Semester;
    return upper(key);
}

// Each present part is followed by "-" and nothing is upper-cased here, so the same parts give
// "?EF-01-O-3-".
std::string ContingentSpecialityKey(const TSpecRec &spec, const std::string &form) {
    std::string key = "?" + spec.Faculty + "-";
    for (const std::string *part :
         {&spec.Direction, &spec.Speciality, &spec.Kind, &form, &spec.Semester})
        if (present(*part))
            key += *part + "-";
    return key;
}

bool TStudentCounter::readersSource(const std::string &branch) const {
    return settings_.AccessRDR && branch.empty();
}

TStudentLabels TStudentCounter::Count(const TCurriculumNode &node, const std::string &form) {
    const std::string f = upper(form);
    switch (node.Kind) {
    case TNodeKind::Faculty:
        return faculty(node.Fak, f);
    case TNodeKind::Semester:
        return semester(node.Sem, f);
    case TNodeKind::Speciality:
        return speciality(node.Spec, f);
    case TNodeKind::Discipline:
        return discipline(node, f);
    default:
        // Department and department-discipline nodes get empty labels.
        return {};
    }
}

TStudentLabels TStudentCounter::faculty(const TFakRec &fak, const std::string &form) {
    LastSpecialityCount.clear();
    const std::string k = upper(fak.Faculty);
    const std::string b = upper(fak.Branch);
    TStudentLabels labels;
    labels.Subject = kContingent + k + (form.empty() ? std::string() : "-" + form);
    // Without AccessRdrTotal a faculty shows only its subject.
    if (!settings_.AccessRdrTotal)
        return labels;
    if (readersSource(b)) {
        labels.Number = totalText(labels, settings_.RdrDb, readersQuery(k, form));
    } else if (!settings_.AccessRDR) {
        // Takes all field 68 lines of the faculty's contingents of the form; the pattern carries
        // only the branch and the form.
        const TSearchHits hits =
            SearchCurriculum(settings_.VuzDb, contingentTermsQuery(k, b, form), 0, 1, "v68");
        if (hits.Failed) {
            labels.Number = searchFailed(labels, hits);
            return labels;
        }
        // A faculty without contingents keeps an empty number, whereas semester and speciality
        // show "-".
        if (!hits.Found)
            return labels;
        const TLinkLines lines = keyLines(hits, [](const std::string &) { return true; });
        labels.Number =
            halfYearsText(labels, settings_.VuzDb, ContingentPattern(b, form, "", ""), lines);
    }
    return labels;
}

TStudentLabels TStudentCounter::semester(const TVuzSem &sem, const std::string &form) {
    LastSpecialityCount.clear();
    const std::string k = upper(sem.Faculty);
    const std::string b = upper(sem.Branch);
    const std::string s = NormalizeSemester(sem.Semester);
    TStudentLabels labels;
    labels.Subject = kContingent + k + (form.empty() ? std::string() : "-" + form) +
                     (present(s) ? "-" + s : std::string());
    std::string number;
    if (settings_.AccessRdrTotal) {
        if (readersSource(b)) {
            TSearchQuery query = readersQuery(k, form);
            if (present(s))
                query = AndTerm(query, {"SEM=", s});
            number = totalText(labels, settings_.RdrDb, query);
        } else if (!settings_.AccessRDR) {
            const TSearchHits hits =
                SearchCurriculum(settings_.VuzDb, contingentTermsQuery(k, b, form), 0, 1, "v68");
            if (hits.Failed) {
                number = searchFailed(labels, hits);
            } else if (hits.Found) {
                // The node "-" holds the contingents written without a
                // semester: their ^F is empty.
                const std::string recorded = s == "-" ? std::string() : s;
                // Only lines whose branch, faculty, semester and form subfields equal the node's,
                // ignoring case, are counted.
                const TLinkLines lines = keyLines(hits, [&](const std::string &field) {
                    return sameNoCase(GetSubfield(field, "L"), b) &&
                           sameNoCase(GetSubfield(field, "A"), k) &&
                           sameNoCase(GetSubfield(field, "F"), recorded) &&
                           sameNoCase(GetSubfield(field, "O"), form);
                });
                // One number rather than two halves: an empty half-year argument, with the faculty
                // and semester in the pattern.
                number =
                    countText(labels, CountStudentsForLink(settings_.VuzDb, "",
                                                           ContingentPattern(b, form, k, recorded),
                                                           '!', lines));
            }
        }
    }
    // An empty or zero number shows as "-", while a failure mark is kept.
    labels.Number = number.empty() || number == "0" ? "-" : number;
    return labels;
}

TStudentLabels TStudentCounter::speciality(const TSpecRec &spec, const std::string &form) {
    // Works on an upper-cased copy with the semester normalised; the name comes from spec and
    // keeps its case.
    TSpecRec s = spec;
    for (std::string *part : {&s.Faculty, &s.Branch, &s.Speciality, &s.Direction, &s.Kind})
        *part = upper(*part);
    s.Semester = NormalizeSemester(s.Semester);
    TStudentLabels labels;
    labels.Subject = kContingent + s.Faculty;
    for (const std::string *part : {&s.Direction, &s.Speciality}) {
        if (present(*part))
            labels.Subject += "-" + *part;
    }
    // The name is shown only when a speciality code is present, and it goes before the kind, form
    // and semester.
    if (!spec.Name.empty() && present(s.Speciality))
        labels.Subject += " (" + spec.Name + ") ";
    const std::string *const tail[] = {&s.Kind, &form, &s.Semester};
    for (const std::string *part : tail)
        if (present(*part))
            labels.Subject += "-" + *part;
    std::string number;
    if (readersSource(s.Branch)) {
        TSearchQuery query = SearchTerm("", ReadersSpecialityKey(s, form));
        // Without its profiles the number would be too small: a failed
        // look-up shows the mark.
        bool profilesKnown = true;
        const int mode = StrToIntOrZero(settings_.DefaultModeSpec);
        const bool modeSet = !settings_.DefaultModeSpec.empty() && (mode == 0 || mode == 1);
        // Only a speciality code without a "." is looked up for profiles, and only when
        // DefaultModeSpec is non-empty and reads as 0 or 1.
        if (modeSet && s.Speciality.find('.') == std::string::npos) {
            // The profiles of the speciality that its readers study: codes
            // that continue it after a ".".
            std::vector<TTerm> terms = {{s.Branch.empty() ? "VFAK=" : "VFAKF=", s.Faculty},
                                        {"VFO=", form}};
            if (!s.Branch.empty())
                terms.push_back({"VFIL=", s.Branch});
            if (present(s.Semester))
                terms.push_back({"VSEM=", s.Semester});
            const TSearchHits hits =
                SearchCurriculum(settings_.RdrDb, QueryOfTerms(terms), 0, 1, "v68^C");
            if (hits.Failed) {
                number = searchFailed(labels, hits);
                profilesKnown = false;
            }
            TStringList profiles;
            // A profile is a ^C code whose part before its first "." equals the speciality, such
            // as 01.02 for 01, and each one is kept once. Every profile's key is joined to the
            // query with " + ", so the total covers the speciality and its profiles.
            for (const auto &hit : hits.Hits) {
                const std::size_t dot = hit.text.find('.');
                if (dot != std::string::npos && upper(hit.text.substr(0, dot)) == s.Speciality &&
                    profiles.IndexOf(upper(hit.text)) < 0)
                    profiles.Append(upper(hit.text));
            }
            for (const auto &profile : profiles) {
                TSpecRec p = s;
                p.Speciality = profile.text;
                query = TSearchQuery::Joined(query, " + ",
                                             SearchTerm("", ReadersSpecialityKey(p, form)));
            }
        }
        // After a failed profile search the mark already set stays, and no total is run.
        if (profilesKnown)
            number = totalText(labels, settings_.RdrDb, query);
    } else if (!settings_.AccessRDR) {
        // Sums the ^Z values of the records found by the speciality key; a non-numeric value adds
        // 0.
        const TSearchHits hits = SearchCurriculum(
            settings_.VuzDb, SearchTerm("", ContingentSpecialityKey(s, form)), 0, 1, "v68^Z");
        if (hits.Failed) {
            number = searchFailed(labels, hits);
        } else if (hits.Found) {
            int sum = 0;
            for (const auto &hit : hits.Hits)
                sum += StrToIntOrZero(hit.text);
            number = std::to_string(sum);
        }
    }
    // Stored before "-" replaces an empty or zero number, so a discipline counted later gets the
    // raw text, which may be empty or the mark.
    LastSpecialityCount = number;
    labels.Number = number.empty() || number == "0" ? "-" : number;
    return labels;
}

TStudentLabels TStudentCounter::discipline(const TCurriculumNode &node, const std::string &form) {
    const TDiscRec &d = node.Disc;
    const std::string b = upper(d.Branch);
    TStudentLabels labels;
    labels.Subject = kByDiscipline + node.Label;
    std::string first;
    std::string all;
    std::string halves;
    const TSearchTermValue term = SearchTerm("IDD=", d.Discipline);
    if (readersSource(b)) {
        // Prints "1" for a reader whose field 90 matches every given part; a
        // part that cannot stand in a literal leaves the count out.
        const auto literal = [](const std::string &value) {
            return JobLiteral(Utf8ToAnsiText(value));
        };
        TSequentialCondition condition;
        if (!form.empty())
            condition =
                TSequentialCondition("if &uf('+97',v90^O)=") + literal(form) + " then '1' fi";
        // Each present part wraps the condition built so far, so the last part wrapped becomes the
        // outermost test and the form test yielding '1' the innermost. With faculty EF and
        // semester 3 the result tests ^F, then ^A, then ^O.
        const auto wrap = [&](TFixedText test, const std::string &value) {
            if (present(value))
                condition =
                    TSequentialCondition(test) + literal(value) + " then " + condition + " fi";
        };
        wrap("if &uf('+97',v90^A)=", upper(d.Faculty));
        wrap("if v90^F=", NormalizeSemester(d.Semester));
        wrap("if v90^C=", d.Speciality);
        wrap("if v90^N=", d.Direction);
        wrap("if &uf('+97',v90^V)=", upper(d.Kind));
        TStringList answer;
        // The term is checked before the condition, so only the first refusal is reported.
        if (!term.Ok()) {
            first = notCounted(labels, wideToUtf8(ValueRefusalText(term, true)));
        } else if (!condition.Ok()) {
            first = notCounted(labels, wideToUtf8(ValueRefusalText(condition.Refusal(), false)));
        } else if (const int rc =
                       RequestSearchEx(settings_.RdrDb, term, 0, 0, "", 0, 0, condition, answer);
                   rc != 1 || answer.Count() < 2 || answer[0] != "0") {
            first = notCounted(labels, "Поиск не выполнен: ошибка " + ServerAnswerCode(rc, answer));
        } else if (StrToIntOrZero(answer[1]) > 0) {
            first = answer[1];
        }
        // The discipline's total is counted whatever became of the conditional count.
        all = totalText(labels, settings_.RdrDb, term);
    } else if (!settings_.AccessRDR) {
        // Relies on the discipline's speciality having been counted just before; after a faculty
        // or semester count this is empty.
        first = LastSpecialityCount;
        const TSearchHits hits =
            SearchCurriculum(settings_.VuzDb, SearchTerm("IDV=", d.Discipline), 0, 1, "v68");
        if (hits.Failed) {
            halves = searchFailed(labels, hits);
        } else if (hits.Found) {
            const TLinkLines lines = keyLines(hits, [&](const std::string &field) {
                // Only the branch is compared here, and the pattern carries only the branch.
                return sameNoCase(GetSubfield(field, "L"), b);
            });
            halves =
                halfYearsText(labels, settings_.VuzDb, ContingentPattern(b, "", "", ""), lines);
        }
    } else {
        // With AccessRDR and a branch, the discipline shows its subject only.
        return labels;
    }
    // One bracket closes the total, whichever source gave it.
    labels.Number = first + " (Всего студентов по дисциплине: " + all + halves + ")";
    return labels;
}
