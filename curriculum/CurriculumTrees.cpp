/*
 * Builds the nodes of the curriculum tree from searches of the curriculum database and keeps the
 * marks the user sets on them. Levels load one at a time: the faculties of a form (from records or
 * from dictionary terms), their semesters, the specialities of a semester and the disciplines of a
 * speciality, each node carrying the query that narrows the next level. Departments and their
 * disciplines form a separate branch found through "KAFCH=" and "DISCKH=" terms. TCurriculumMarks
 * keeps each kind of mark as parallel lists of records, 8-bit keys and 8-bit labels, and a
 * semester mark and a speciality mark never stand together. The forms of study are gathered from
 * dictionary terms and the form menu, with "ВСЕ" kept last.
 */
#include "curriculum/CurriculumTrees.h"

#include "common/Codecs.h"
#include "common/TextUtils.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

#include <algorithm>

namespace {

std::string toAnsi(const std::string &utf8) {
    return Utf8ToAnsiText(utf8);
}
std::string toUtf8(const std::string &ansi) {
    return AnsiToUtf8Text(ansi);
}

// The 8-bit text of "ВСЕ", the value of every form of study.
const std::string &allForms() {
    static const std::string text = Utf8ToAnsiText("ВСЕ");
    return text;
}

// Stable, so nodes whose labels compare equal keep the order the search returned them in.
void sortNodes(std::vector<TCurriculumNode> &nodes) {
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const TCurriculumNode &a, const TCurriculumNode &b) {
                         return CompareCurriculumLabels(a.Label, b.Label) < 0;
                     });
}

// Sorts the hits by their text with the same label comparison used for nodes.
void sortHits(TStringList &hits) {
    hits.CustomSort([](const TStringList &list, int a, int b) {
        return CompareCurriculumLabels(list[a], list[b]);
    });
}

// The name of a code in a menu (UTF-8), or empty when the menu does not list it.
std::string menuNameUtf8(const TStringList &menu, const std::string &codeUtf8, bool stopAtStar) {
    std::string name;
    if (FindMenuName(menu, toAnsi(codeUtf8), stopAtStar, name))
        return toUtf8(name);
    return std::string();
}

// The contingent terms of a faculty of a form: faculty (with its branch).
std::vector<TTerm> facultyTerms(const std::string &form, const std::string &faculty,
                                const std::string &branch) {
    // With a branch the faculty is sought under "VFAKF=" instead of "VFAK=", and the branch,
    // upper-cased, is added as "VFIL=".
    std::vector<TTerm> terms{{"VFO=", form}, {branch.empty() ? "VFAK=" : "VFAKF=", faculty}};
    if (!branch.empty())
        terms.push_back({"VFIL=", UpperCaseUtf8(branch)});
    return terms;
}

// The terms of the dictionary that begin with the prefix and have postings,
// up to the first that does not begin with it.
TStringList termsWithPrefix(const std::string &db, const std::string &prefix, int count) {
    TStringList values;
    TStringList answer;
    // Asks for up to count terms from the prefix on; any answer code but 1 gives an empty list.
    if (RequestTerms(db, TDictionaryTerm::Of(prefix, {}), count, answer) != 1)
        return values;
    // The answer's first line is skipped; the scan stops at the first term without the prefix
    // (compared case-insensitively), so nothing after it is returned even when count allows more.
    for (int i = 1; i < answer.Count(); ++i) {
        const std::string &term = answer[i];
        if (!startsWithNoCase(term, prefix))
            break;
        // Terms whose object, the posting count, is zero or less are left out.
        if (answer.Objects(i) <= 0)
            continue;
        // Only the part after the prefix is kept, e.g. "VFAK=12" gives "12".
        values.Append(term.substr(prefix.size()));
    }
    return values;
}

} // namespace

// Parts joined with "-", e.g. faculty "12", no branch, semester "03" gives "12--03".
std::string TCurriculumMarks::SemesterKey(const TVuzSem &sem) {
    return sem.Faculty + '-' + sem.Branch + '-' + sem.Semester;
}

// Faculty, branch, semester, direction and speciality joined with no separator.
std::string TCurriculumMarks::SpecialityKey(const TSpecRec &spec) {
    return spec.Faculty + spec.Branch + spec.Semester + spec.Direction + spec.Speciality;
}

// Both keys are upper-cased, so a mark matches whatever the letter case; the marked semesters are
// searched one by one.
bool TCurriculumMarks::IsSemesterMarked(const TVuzSem &sem) const {
    const std::string key = UpperCaseUtf8(SemesterKey(sem));
    return std::any_of(Semesters.begin(), Semesters.end(), [&](const TVuzSem &marked) {
        return UpperCaseUtf8(SemesterKey(marked)) == key;
    });
}

bool TCurriculumMarks::IsSpecialityMarked(const TSpecRec &spec) const {
    const std::string key = UpperCaseUtf8(SpecialityKey(spec));
    return std::any_of(Specialities.begin(), Specialities.end(), [&](const TSpecRec &marked) {
        return UpperCaseUtf8(SpecialityKey(marked)) == key;
    });
}

// The stored labels are 8-bit and are turned back into UTF-8 before the case-free comparison; a
// discipline counts as marked by its label alone, not by its record.
bool TCurriculumMarks::IsDisciplineMarked(const std::string &label) const {
    const std::string key = UpperCaseUtf8(label);
    for (const auto &item : DisciplineLabels)
        if (UpperCaseUtf8(AnsiToUtf8Text(item.text)) == key)
            return true;
    return false;
}

// Removes every marked semester with the same key and returns false; only when none was there is
// it marked, returning true. Semesters, SemesterKeys and SemesterLabels stay parallel, so the same
// index is deleted from each.
bool TCurriculumMarks::ToggleSemester(const TVuzSem &sem) {
    const std::string key = UpperCaseUtf8(SemesterKey(sem));
    bool removed = false;
    // Walks backward so that erasing does not shift the indexes still to be visited.
    for (int i = static_cast<int>(Semesters.size()) - 1; i >= 0; --i)
        if (UpperCaseUtf8(SemesterKey(Semesters[static_cast<std::size_t>(i)])) == key) {
            Semesters.erase(Semesters.begin() + i);
            SemesterKeys.Delete(i);
            SemesterLabels.Delete(i);
            removed = true;
        }
    if (removed)
        return false;
    Semesters.push_back(sem);
    SemesterKeys.Append(toAnsi(SemesterKey(sem)));
    // E.g. "Факультет 12 Филиал Б Семестр 03", stored as 8-bit text.
    std::string label = "Факультет " + sem.Faculty;
    if (!sem.Branch.empty())
        label += " Филиал " + sem.Branch;
    label += " Семестр " + sem.Semester;
    SemesterLabels.Append(toAnsi(label));
    // A new semester mark drops all speciality marks.
    Specialities.clear();
    SpecialityKeys.Clear();
    SpecialityLabels.Clear();
    return true;
}

// The same toggle as for semesters, over the three parallel speciality lists.
bool TCurriculumMarks::ToggleSpeciality(const TSpecRec &spec) {
    const std::string key = UpperCaseUtf8(SpecialityKey(spec));
    bool removed = false;
    for (int i = static_cast<int>(Specialities.size()) - 1; i >= 0; --i)
        if (UpperCaseUtf8(SpecialityKey(Specialities[static_cast<std::size_t>(i)])) == key) {
            Specialities.erase(Specialities.begin() + i);
            SpecialityKeys.Delete(i);
            SpecialityLabels.Delete(i);
            removed = true;
        }
    if (removed)
        return false;
    Specialities.push_back(spec);
    SpecialityKeys.Append(toAnsi(SpecialityKey(spec)));
    std::string label = "Факультет " + spec.Faculty;
    if (!spec.Branch.empty())
        label += " Филиал " + spec.Branch;
    // A speciality or semester that is empty or "-" is left out of the label.
    if (!spec.Speciality.empty() && spec.Speciality != "-")
        label += " Специальность " + spec.Speciality;
    if (!spec.Semester.empty() && spec.Semester != "-")
        label += " Семестр " + spec.Semester;
    SpecialityLabels.Append(toAnsi(label));
    // A new speciality mark drops all semester marks, the reverse of ToggleSemester.
    Semesters.clear();
    SemesterKeys.Clear();
    SemesterLabels.Clear();
    return true;
}

// A discipline is identified by MFN and department together; the label is stored beside it but
// takes no part in matching.
void TCurriculumMarks::MarkDiscipline(const TKafRec &kaf, const std::string &label, bool marked) {
    const auto sameRecord = [&kaf](const TKafRec &listed) {
        return listed.Mfn == kaf.Mfn && listed.Department == kaf.Department;
    };
    if (marked) {
        // Marking one already listed adds nothing, so no record is held twice.
        if (std::none_of(Disciplines.begin(), Disciplines.end(), sameRecord)) {
            Disciplines.push_back(kaf);
            DisciplineLabels.Append(toAnsi(label));
        }
        return;
    }
    // Unmarking removes each matching entry and the label at the same index, walking backward to
    // keep indexes valid.
    for (int i = static_cast<int>(Disciplines.size()) - 1; i >= 0; --i) {
        if (sameRecord(Disciplines[static_cast<std::size_t>(i)])) {
            Disciplines.erase(Disciplines.begin() + i);
            DisciplineLabels.Delete(i);
        }
    }
}

// Clears semester and speciality marks together; discipline marks stay.
void TCurriculumMarks::ClearFacultyMarks() {
    Semesters.clear();
    SemesterKeys.Clear();
    SemesterLabels.Clear();
    Specialities.clear();
    SpecialityKeys.Clear();
    SpecialityLabels.Clear();
}

void TCurriculumMarks::ClearDisciplines() {
    Disciplines.clear();
    DisciplineLabels.Clear();
}

// True when any record has a term under "FFO=".
bool FacultyRecordsExist(const std::string &db) {
    return CountCurriculum(db, TSearchQuery(PrefixTerms("FFO="))).Found;
}

// Up to 100 dictionary faculty codes, prefix stripped, in dictionary order.
TStringList ReadDictionaryFaculties(const std::string &db) {
    return termsWithPrefix(db, "VFAK=", 100);
}

std::vector<TCurriculumNode> LoadFacultyNodes(const TTreeContext &ctx, const std::string &form) {
    // For a faculty record of the form: its code, then its branch and "#" and
    // the institute when there is one. A form that cannot stand in the
    // format's literal lists no faculties.
    std::vector<TCurriculumNode> nodes;
    // The form is upper-cased in 8-bit before it becomes the literal of the format.
    const TJobLiteralValue formLiteral = JobLiteral(cp1251UpperCase(toAnsi(form)));
    if (!formLiteral.Ok())
        return nodes;
    const std::string format =
        "if &uf('+97',v98)=" + formLiteral.Text() + " then v93/v91,,,\"#\"v92 fi";
    // All records under "FFO=" are read; for a record of another form the format prints nothing,
    // and the empty text is skipped below.
    const TSearchHits hits =
        SearchCurriculum(ctx.Db, TSearchQuery(PrefixTerms("FFO=")), 0, 1, format);
    for (const auto &hit : hits.Hits) {
        if (hit.text.empty())
            continue;
        TStringList lines;
        lines.SetText(hit.text);
        if (lines.IsEmpty())
            continue;
        TCurriculumNode node;
        node.Kind = TNodeKind::Faculty;
        node.Fak.Faculty = lines[0];
        // The second line splits at its first "#": the branch before it, the institute after it;
        // without "#" the whole line is the branch and there is no institute.
        const std::string second = lines.Count() > 1 ? lines[1] : std::string();
        const std::size_t hash = second.find('#');
        node.Fak.Branch = second.substr(0, hash);
        if (hash != std::string::npos)
            node.Fak.Institute = second.substr(hash + 1);
        // The institute and the branch are named only beside a faculty code
        // that the faculty menu could be asked about; a faculty without a
        // code is "()" alone.
        std::string label = "(" + node.Fak.Faculty + ")";
        // E.g. faculty "12" named "Математика" in the menu with branch "Б" gives "Математика (12);
        // филиал - Б"; a code the menu lacks keeps "(12)" and still gets the institute and branch.
        if (!node.Fak.Faculty.empty() && ctx.Menus && !ctx.Menus->Faculty.IsEmpty()) {
            const std::string name = menuNameUtf8(ctx.Menus->Faculty, node.Fak.Faculty, true);
            if (!name.empty())
                label = name + " (" + node.Fak.Faculty + ")";
            if (!node.Fak.Institute.empty())
                label += "; институт - " + node.Fak.Institute;
            if (!node.Fak.Branch.empty())
                label += "; филиал - " + node.Fak.Branch;
        }
        node.Label = label;
        node.Image = kImageFaculty;
        node.Expandable = true;
        nodes.push_back(std::move(node));
    }
    // Faculties are listed by label; the dictionary variant below keeps dictionary order instead.
    sortNodes(nodes);
    return nodes;
}

std::vector<TCurriculumNode> LoadDictionaryFacultyNodes(const TTreeContext &ctx,
                                                        const std::string &form,
                                                        const TStringList &dictionaryFaculties) {
    std::vector<TCurriculumNode> nodes;
    // Without a form every form matches.
    const TSearchQuery forms =
        form.empty() ? PrefixTerms("VFO=") : SearchTerm("VFO=", form, TTermForm::Truncated);
    for (const auto &item : dictionaryFaculties) {
        const std::string &code = item.text;
        // A dictionary faculty is shown only when some record has both the form and the faculty,
        // each as a truncated term.
        if (!CountCurriculum(ctx.Db, AndTerm(forms, {"VFAK=", code, TTermForm::Truncated})).Found)
            continue;
        TCurriculumNode node;
        node.Kind = TNodeKind::Faculty;
        node.Fak.Faculty = code;
        const std::string name = ctx.Menus ? menuNameUtf8(ctx.Menus->Faculty, code, true) : "";
        // Without a menu name the code stands twice, e.g. "12 (12)".
        node.Label = (name.empty() ? code : name) + " (" + code + ")";
        node.Image = kImageFaculty;
        node.Expandable = true;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<TCurriculumNode> LoadSemesterNodes(const TTreeContext &ctx, const std::string &form,
                                               const TFakRec &fak) {
    std::vector<TCurriculumNode> nodes;
    // Each record prints its semester padded to two places, or "-" when it has none.
    TSearchHits hits =
        SearchCurriculum(ctx.Db, QueryOfTerms(facultyTerms(form, fak.Faculty, fak.Branch)), 0, 1,
                         "if p(v68^F) then f(val(v68^F),2,0) else '-' fi");
    if (!hits.Found)
        return nodes;
    // The padded semesters sort by number.
    sortHits(hits.Hits);
    // Semesters are gathered once each across all hits, in sorted order.
    TStringList semesters;
    int lastMfn = 0;
    for (const auto &hit : hits.Hits) {
        TStringList lines;
        lines.SetText(hit.text);
        for (const auto &line : lines)
            if (!line.text.empty() && semesters.IndexOf(line.text) < 0)
                semesters.Append(line.text);
        // After the loop this is the MFN of the last sorted hit; every semester node gets that
        // same MFN.
        lastMfn = hit.object;
    }
    for (const auto &item : semesters) {
        // A value that NormalizeSemester empties gives no node.
        const std::string semester = NormalizeSemester(item.text);
        if (semester.empty())
            continue;
        TCurriculumNode node;
        node.Kind = TNodeKind::Semester;
        std::vector<TTerm> terms = facultyTerms(form, fak.Faculty, fak.Branch);
        // The "-" node does not narrow by "VSEM=", so its query covers every semester of the
        // faculty; the formats of the next levels then keep only records without one.
        if (semester != "-")
            terms.push_back({"VSEM=", semester});
        node.Sem = TVuzSem{fak.Faculty, fak.Branch, semester, QueryOfTerms(terms), lastMfn};
        node.Label = semester;
        node.Image = kImageSemester;
        node.Expandable = true;
        // The check box reflects the marks kept in the context, if any.
        node.StateImage =
            ctx.Marks && ctx.Marks->IsSemesterMarked(node.Sem) ? kStateMarked : kStateUnmarked;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<TCurriculumNode> LoadSpecialityNodes(const TTreeContext &ctx, const TVuzSem &sem) {
    std::vector<TCurriculumNode> nodes;
    const std::string semester = NormalizeSemester(sem.Semester);
    std::string format = "if p(v68^C) then v68^C else '-' fi/ if p(v68^N) then v68^N else '-' "
                         "fi/ /v68^V";
    // Under the node "-" only the contingents without a semester.
    if (semester.empty() || semester == "-")
        format = "if a(v68^F) then " + format + " fi";
    // The semester's query already holds the form, faculty and branch.
    TSearchHits hits = SearchCurriculum(ctx.Db, sem.Query, 0, 1, format);
    if (!hits.Found)
        return nodes;
    sortHits(hits.Hits);
    for (const auto &hit : hits.Hits) {
        TStringList lines;
        lines.SetText(hit.text);
        // A hit with no lines or an empty first line gives no node; every other hit gives its own
        // node, even when another hit shows the same speciality.
        if (lines.IsEmpty() || lines[0].empty())
            continue;
        TSpecRec spec;
        spec.Faculty = sem.Faculty;
        spec.Branch = sem.Branch;
        spec.Semester = semester;
        spec.Speciality = lines[0];
        spec.Direction = lines.Count() > 1 && !lines[1].empty() ? lines[1] : "-";
        // A kind is taken only when exactly three lines come back; the direction is "-" when its
        // line is missing or empty.
        spec.Kind = lines.Count() == 3 ? lines[2] : std::string();
        spec.Mfn = hit.object;
        std::string name;
        // The speciality menu is searched whole (stopAtStar false), unlike the other menus here;
        // without a name the code stands in.
        if (ctx.Menus && FindMenuName(ctx.Menus->Speciality, toAnsi(spec.Speciality), false, name))
            spec.Name = toUtf8(name);
        else
            spec.Name = spec.Speciality;
        // The query is narrowed by "VSPEC=" and "VNAPR=" only for values other than "-".
        spec.Query = sem.Query;
        if (spec.Speciality != "-")
            spec.Query = AndTerm(spec.Query, {"VSPEC=", spec.Speciality});
        if (spec.Direction != "-")
            spec.Query = AndTerm(spec.Query, {"VNAPR=", spec.Direction});
        TCurriculumNode node;
        node.Kind = TNodeKind::Speciality;
        node.Label = spec.Speciality;
        // E.g. speciality "0501", direction "03" and a kind give "0501 (03) - " followed by the
        // kind.
        if (spec.Direction != "-")
            node.Label += " (" + spec.Direction + ")";
        if (!spec.Kind.empty())
            node.Label += " - " + spec.Kind;
        node.Spec = std::move(spec);
        node.Image = kImageSpeciality;
        node.Expandable = true;
        node.StateImage =
            ctx.Marks && ctx.Marks->IsSpecialityMarked(node.Spec) ? kStateMarked : kStateUnmarked;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<TCurriculumNode> LoadDisciplineNodes(const TTreeContext &ctx, const TSpecRec &spec) {
    std::vector<TCurriculumNode> nodes;
    // Codes that cannot stand in the format's literals list no disciplines.
    const TJobLiteralValue kind = JobLiteral(toAnsi(spec.Kind));
    const TJobLiteralValue speciality = JobLiteral(toAnsi(spec.Speciality));
    if (!kind.Ok() || !speciality.Ok())
        return nodes;
    // Without a kind only records with no v68^V qualify; with one, records are tested against its
    // literal.
    std::string format =
        spec.Kind.empty() ? "if a(v68^V) then " : "if v68^V: " + kind.Text() + " then ";
    // A speciality "-" needs records with no v68^C; otherwise v68^C must equal the literal. Each
    // matching record prints its v69^D values, one per line.
    format += spec.Speciality == "-" ? "if a(v68^C) then (v69^D/) fi"
                                     : "if v68^C=" + speciality.Text() + " then (v69^D/) fi";
    format += " fi";
    // Under the node "-" only the contingents without a semester, as for its specialities.
    const std::string semester = NormalizeSemester(spec.Semester);
    if (semester.empty() || semester == "-")
        format = "if a(v68^F) then " + format + " fi";
    const TSearchHits hits = SearchCurriculum(ctx.Db, spec.Query, 0, 1, format);
    if (!hits.Found)
        return nodes;
    TStringList codes;
    // Codes are kept once each; AddObject stores the MFN of the hit where a code first appeared.
    for (const auto &hit : hits.Hits) {
        TStringList lines;
        lines.SetText(hit.text);
        for (const auto &line : lines)
            if (!line.text.empty() && codes.IndexOf(line.text) < 0)
                codes.AddObject(line.text, hit.object);
    }
    if (codes.IsEmpty())
        return nodes;
    // One contingent record for them all: the one kept with the last code.
    const int mfn = codes.Objects(codes.Count() - 1);
    for (const auto &item : codes) {
        TCurriculumNode node;
        node.Kind = TNodeKind::Discipline;
        const std::string name =
            ctx.Menus ? menuNameUtf8(ctx.Menus->Discipline, item.text, true) : std::string();
        // A name from the discipline menu is shown as "name (code)", otherwise the code alone.
        node.Label = name.empty() ? item.text : name + " (" + item.text + ")";
        node.Disc = TDiscRec{item.text,       spec.Faculty,   spec.Branch, spec.Semester,
                             spec.Speciality, spec.Direction, spec.Kind,   mfn};
        node.Image = kImageDiscipline;
        nodes.push_back(std::move(node));
    }
    sortNodes(nodes);
    return nodes;
}

std::vector<TCurriculumNode> LoadDepartmentNodes(const TTreeContext &ctx) {
    std::vector<TCurriculumNode> nodes;
    // Up to 1000 department codes from "KAFCH=" terms; the nodes keep dictionary order.
    for (const auto &item : termsWithPrefix(ctx.Db, "KAFCH=", 1000)) {
        const std::string &code = item.text;
        TCurriculumNode node;
        node.Kind = TNodeKind::Department;
        node.Department = code;
        const std::string name =
            ctx.Menus ? menuNameUtf8(ctx.Menus->Department, code, true) : std::string();
        node.Label = (name.empty() ? code : name) + " (" + code + ")";
        node.Image = kImageDepartment;
        node.Expandable = true;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<TCurriculumNode> LoadDepartmentDisciplineNodes(const TTreeContext &ctx,
                                                           const std::string &department) {
    std::vector<TCurriculumNode> nodes;
    // The default format prints the code, "#", then the name.
    std::string format = "v3^0,'#',v3^A";
    bool ownFormat = false;
    if (!ctx.DiscInTreePft.empty()) {
        TStringList lines;
        GetServerTextFile("10", ctx.Db, ctx.DiscInTreePft, lines);
        std::string text;
        for (const auto &line : lines)
            if (line.text.rfind("/*", 0) != 0)
                text += line.text;
        if (!lines.IsEmpty()) {
            format = text;
            ownFormat = true;
        }
    }
    const TSearchHits hits =
        SearchCurriculum(ctx.Db, QueryOfTerms({{"DISCKH=", department}}), 0, 1, format);
    if (!hits.Found)
        return nodes;
    for (const auto &hit : hits.Hits) {
        std::string label = hit.text;
        // A hit of the file's format is the label as it stands; a default hit splits at its first
        // "#", and an empty name is sought in the discipline menu, e.g. "D12#" gives the menu name
        // with "(D12)" or just "D12".
        if (!ownFormat) {
            const std::size_t hash = hit.text.find('#');
            const std::string code = hit.text.substr(0, hash);
            std::string name =
                hash == std::string::npos ? std::string() : hit.text.substr(hash + 1);
            if (!code.empty() && name.empty() && ctx.Menus)
                name = menuNameUtf8(ctx.Menus->Discipline, code, true);
            label = name.empty() ? code : name + " (" + code + ")";
        }
        TCurriculumNode node;
        node.Kind = TNodeKind::DepartmentDiscipline;
        node.Label = label;
        // The node carries department and MFN, the identity MarkDiscipline uses, while its check
        // box is chosen by label.
        node.Kaf = TKafRec{department, hit.object};
        node.Image = kImageDepartmentDiscipline;
        node.StateImage =
            ctx.Marks && ctx.Marks->IsDisciplineMarked(label) ? kStateMarked : kStateUnmarked;
        nodes.push_back(std::move(node));
    }
    sortNodes(nodes);
    return nodes;
}

TStringList BuildFormsOfStudy(const std::string &db, const std::string &firstForm,
                              const TStringList &formMenu, bool menuWhenNoneFound) {
    // Up to 100 "VFO=" terms and up to 1000 "FFO=" terms feed the ordering below.
    return FormsOfStudyFromTerms(termsWithPrefix(db, "VFO=", 100),
                                 termsWithPrefix(db, "FFO=", 1000), firstForm, formMenu,
                                 menuWhenNoneFound);
}

// E.g. VFO {"очная","все"}, FFO {"1-заочная","2-очная"}, first form "ЗАОЧНАЯ", menuWhenNoneFound
// true: VFO gives [ОЧНАЯ] and notes "ВСЕ"; FFO puts ЗАОЧНАЯ in front and skips ОЧНАЯ as listed;
// forms are found, so the menu is not read; the result is [ЗАОЧНАЯ, ОЧНАЯ, ВСЕ].
TStringList FormsOfStudyFromTerms(const TStringList &vfoTerms, const TStringList &ffoTerms,
                                  const std::string &firstForm, const TStringList &formMenu,
                                  bool menuWhenNoneFound) {
    TStringList forms;
    bool allSeen = false;
    // firstForm is 8-bit; both sides are compared upper-cased in 8-bit.
    const auto isFirst = [&](const std::string &value) {
        return cp1251UpperCase(toAnsi(value)) == cp1251UpperCase(firstForm);
    };
    const auto listed = [&](const std::string &value) {
        const std::string key = cp1251UpperCase(toAnsi(value));
        for (const auto &item : forms)
            if (cp1251UpperCase(toAnsi(item.text)) == key)
                return true;
        return false;
    };
    // Dictionary forms are upper-cased; "ВСЕ" is only noted, the first form goes in front and the
    // rest follow in dictionary order, without a check for values already listed.
    for (const auto &item : vfoTerms) {
        const std::string value = UpperCaseUtf8(item.text);
        if (toAnsi(value) == allForms())
            allSeen = true;
        else if (isFirst(value))
            forms.Insert(0, value);
        else
            forms.Append(value);
    }
    for (const auto &item : ffoTerms) {
        // An "FFO=" value gives its text after the first "-"; one without "-" or starting with it
        // is skipped.
        const std::size_t dash = item.text.find('-');
        if (dash == std::string::npos || dash == 0)
            continue;
        const std::string value = UpperCaseUtf8(item.text.substr(dash + 1));
        if (value.empty() || listed(value))
            continue;
        if (isFirst(value))
            forms.Insert(0, value);
        else if (toAnsi(value) == allForms())
            allSeen = true;
        else
            forms.Append(value);
    }
    // The menu's codes the dictionary lacks; "ВСЕ" is never a page in the
    // middle, and a "ВСЕ" alone is no form found.
    const bool takeMenu = !menuWhenNoneFound || forms.IsEmpty();
    // Menu codes stand at even indexes, each followed by its name; reading stops at a code
    // starting with "*", and codes are stored upper-cased in UTF-8.
    for (int i = 0; takeMenu && i < formMenu.Count(); i += 2) {
        const std::string &code = formMenu[i];
        if (!code.empty() && code[0] == '*')
            break;
        const std::string upper = cp1251UpperCase(code);
        if (upper == allForms())
            allSeen = true;
        else if (!upper.empty() && !listed(toUtf8(upper)))
            forms.Append(toUtf8(upper));
    }
    // "ВСЕ" is appended once, at the end, when any source held it.
    if (allSeen && (forms.IsEmpty() || toAnsi(forms[forms.Count() - 1]) != allForms()))
        forms.Append(toUtf8(allForms()));
    return forms;
}
