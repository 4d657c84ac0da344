/*
 * Builds the HTML page of the speciality provision table and of licensing sections 1, 1.1, 2 and
 * 4. BuildSpecProvisionTable first gathers the rows with CollectSpecProvisionData, then writes the
 * title, the parameter headings and a table whose header and body depend on the mode. Sections 2
 * and 4 are written whole by SpecLicensingRows; the other modes get tabSpecialityHeader or
 * tabSectionHeader, followed by tabRows. The report window's speciality menu is passed to every
 * code decoding, so it is read only once, while the cycle menu lives for one tabRows call.
 */
#include "ProgrammeTables.h"

#include "common/Codecs.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "main/BooksState.h"
#include "provision/CalcKKO.h"
#include "provision/LicensingSections.h"
#include "provision/MenuDecoder.h"
#include "server/Commands.h"

// Looks the identifier up as an upper-cased IDD= term in the university database, asking for one
// hit formatted with "v3^A". The name is used only when the request returns 1, the answer has more
// than two lines, its return code line is "0" and its third line is not empty. For example,
// identifier "abc" with name "Algebra" gives "Algebra (abc)". In every other case the identifier
// is returned as it was given.
std::string SpecDisciplineName(const TWorkstationSettings &settings,
                               const std::string &identifier) {
    // Only shown: an identifier that cannot stand in a term is shown without its name.
    const TSearchTermValue term = SearchTerm("IDD=", UpperCaseUtf8(identifier));
    TStringList answer;
    if (term && RequestSearch(settings.Text(Key("NameVUZ")), term, 0, 1, "v3^A", answer) == 1 &&
        answer.Count() > 2 && answer[0] == "0" && !answer[2].empty())
        return answer[2] + " (" + identifier + ")";
    return identifier;
}

namespace {

// Substring test on the report parameters, used to detect markers such as "^=0", "^50" and "^-1".
bool tabHas(const std::string &text, const std::string &piece) {
    return text.find(piece) != std::string::npos;
}

// The header of the speciality table (one row).
void tabSpecialityHeader(THtmlPage &page, const TWorkstationSettings &s, bool bySpeciality,
                         bool allSemesters) {
    // "^=0" in the parameters (allSemesters) picks the note without the current-semester words.
    const std::string note =
        allSemesters ? " (с условием отбора, без аналогов, есть экз., ЭУ)</td>"
                     : " (с условием отбора, тек.сем., без аналогов, есть экз., ЭУ)</td>";
    // Settings texts are ANSI, but the page is UTF-8, so every settings text is converted before
    // it is pushed.
    const std::string perSpeciality = AnsiToUtf8Text(s.Text(Key("po-spec-prof")));
    if (bySpeciality) {
        page.push_back(R"(<td  width="28%" >)" + AnsiToUtf8Text(s.Text(Key("Spec-Prof"))) +
                       "</td>");
        page.push_back(R"(<td  width="12%">Количество наименований по )" + perSpeciality + note);
    } else {
        page.push_back(R"(<td  width="28%" >Направление</td>)");
        page.push_back(R"(<td  width="12%">Количество наименований по направлениям )" + note);
    }
    page.push_back(R"(<td  width="12%">Количество<br>экземпляров с учетом КМИ</td>)");
    if (bySpeciality)
        page.push_back(R"(<td  width="12%">Количество студентов  по )" + perSpeciality +
                       " (с условием отбора)</td>");
    else
        page.push_back(
            R"(<td  width="12%">Количество студентов  по направлениям (с условием отбора)</td>)");
    page.push_back(R"(<td  width="18%">Количество экз./<br>кол.студ.*кол.наимен.</td>)");
    page.push_back("<td>ККО среднее по книгам<br><b>на текущее полугодие</b></td>");
}

// The two header rows of sections 1 and 1.1.
void tabSectionHeader(THtmlPage &page, const TWorkstationSettings &s, bool bySpeciality,
                      const TSpecTableOptions &options, const std::string &p) {
    page.push_back(R"(<td width="5%" rowspan=2>N</td>)");
    if (bySpeciality)
        page.push_back(R"(<td width="35%" rowspan=2>)" + AnsiToUtf8Text(s.Text(Key("Spec-Prof"))) +
                       "</td>");
    else
        page.push_back(R"(<td width="35%" rowspan=2>Направление</td>)");
    // The same "^=0" marker switches the fund column between semester-independent and
    // current-semester wording.
    if (tabHas(p, "^=0"))
        page.push_back(
            R"(<td width="15%" colspan=2>Объем фонда учебной и учебно-методической литературы (с учетом ЭУ, независимо от семестра)</td>)");
    else
        page.push_back(
            R"(<td width="15%" colspan=2>Объем фонда учебной и учебно-методической литературы (с учетом ЭУ, для текущего семестра)</td>)");
    if (options.BookMode == 2)
        page.push_back(
            R"(<td width="15%" rowspan=2>Реальная обеспеченность литературой (среднее по книгам)</td>)");
    else
        page.push_back(
            R"(<td width="15%" rowspan=2>Количество экземпляров литературы (наименования) на одного обучающегося</td>)");
    // Subfield 9 of the parameters gives the number of years that counts as new. When it is empty,
    // the caption names the default of ten years or the CycleNew.mnu menu.
    const std::string nine = ParamSubfield(p, '9');
    const std::string years = nine.empty() ? "10 (или по CycleNew.mnu) лет" : nine + " лет";
    // "^50" makes the share a share of titles rather than of copies; tabRows uses the same marker
    // to pick the divisor.
    if (tabHas(p, "^50"))
        page.push_back(R"(<td width="15%" rowspan=2>Доля изданий, изданных за последние )" + years +
                       ", от общего количества (с учетом ЭУ)</td>");
    else
        page.push_back(
            R"(<td width="15%" rowspan=2>Доля экземпляров изданий, изданных за последние )" +
            years + ", от общего количества экземпляров</td>");
    // Closes the first header row and opens the second, which holds the two sub-columns of the
    // colspan=2 cell. The caller closes it.
    page.push_back("</tr>");
    page.push_back("<tr>");
    page.push_back("<td>Количество<br>наименований</td>");
    // "^-1" marks copies counted together with analogues.
    if (tabHas(p, "^-1"))
        page.push_back("<td>Количество<br>экземпляров (с учетом аналогов)</td>");
    else
        page.push_back("<td>Количество<br>экземпляров</td>");
}

// The rows of the speciality table and of sections 1 and 1.1.
void tabRows(THtmlPage &page, const TWorkstationSettings &s, const THtmlTableArgs &args,
             const TSpecTableOptions &options, const TSpecProvisionData &data,
             TStringList &specialityMenu) {
    const bool decode = s.On(Key("DecodeSpec"));
    const int afterPoint = s.Int(Key("AfterPoint"));
    const bool debug = s.On(Key("ShoeDebug"));
    const std::string &p = args.Parameters;
    TStringList cycleMenu;
    int number = 0;
    for (const TSpecRow &row : data.Rows) {
        // Rows without a code, and rows where both titles and copies are "-", found nothing and
        // are not shown.
        if (row.Code.empty() || (row.Titles == "-" && row.Copies == "-"))
            continue;
        page.push_back("<tr>");
        // The speciality table has one plain row per entry, decoded with the NameSpecMNU menu, and
        // its Kind is not consulted.
        if (options.Mode == kSpecTableBySpeciality) {
            page.push_back("<td>" +
                           HtmlText(DecodeMenuCode(decode, row.Code, s.Text(Key("NameSpecMNU")),
                                                   specialityMenu, args.Database)) +
                           "</td>");
            page.push_back("<td>" + row.WithoutAnalogues + " </td>");
            page.push_back("<td>" + row.Copies + " </td>");
            page.push_back("<td>" + row.Students + " </td>");
            page.push_back("<td>" + row.Ratio + " </td>");
            page.push_back("<td>" + row.Average + " </td></tr>");
            continue;
        }
        // Only speciality rows (Kind 2) are numbered, so the numbering skips item rows and rows
        // left out above.
        if (row.Kind == 2) {
            page.push_back("<td>" + std::to_string(++number) + "</td>");
            page.push_back("<td> <b>" +
                           HtmlText(DecodeMenuCode(decode, row.Code, s.Text(Key("MnuItemSpec")),
                                                   specialityMenu, args.Database)) +
                           "</td> </b>");
        } else {
            // Item rows leave the number cell blank. Cycles are decoded through the local cycle
            // menu; disciplines cost one server search each in SpecDisciplineName.
            page.push_back("<td> </td>");
            const std::string name =
                options.Mode == kSpecTableSection1
                    ? DecodeMenuCode(decode, row.Item, s.Text(Key("NameCyclMNU")), cycleMenu,
                                     args.Database)
                    : SpecDisciplineName(s, row.Item);
            page.push_back("<td>" + HtmlText(name) + "</td>");
        }
        page.push_back("<td>" + row.WithoutAnalogues + " </td>");
        page.push_back("<td>" + row.Copies + " </td>");
        // BookMode 2 shows the average stored coefficient and 1 shows the copies-per-student
        // ratio. Any other value adds no cell.
        if (options.BookMode == 2)
            page.push_back("<td>" + row.Average + " </td>");
        else if (options.BookMode == 1)
            page.push_back("<td>" + row.Ratio + " </td>");
        if (options.Share) {
            // A "-" share is shown as 0%. Otherwise New is shown as a percentage of Titles (with
            // "^50") or of PlainCopies.
            if (row.New == "-")
                page.push_back("<td> 0% </td>");
            else
                page.push_back(HtmlPercentCell(
                    row.New, tabHas(p, "^50") ? row.Titles : row.PlainCopies, afterPoint, debug));
        }
        // After each speciality row, a spanning row introduces the cycles or disciplines that
        // follow it.
        if (row.Kind == 2)
            page.push_back(options.Mode == kSpecTableSection1
                               ? "</tr><tr><td> </td><td colspan=5 >  В том числе по циклам "
                                 "дисциплин</td>"
                               : "</tr><tr><td> </td><td colspan=5 >  В том числе по "
                                 "дисциплинам</td>");
    }
}

} // namespace

// Writes the page and returns the collector's result with Written set by the save. When no
// speciality exists, no page is written.
THtmlTableResult BuildSpecProvisionTable(TBooksState &state, const THtmlTableArgs &args,
                                         const TSpecTableOptions &options,
                                         TStringList &specialityMenu) {
    THtmlTableResult result;
    const TWorkstationSettings &s = state.Settings;
    TSpecProvisionData data;
    // On failure the progress is finished here, because the normal path finishes it only after the
    // save.
    if (!CollectSpecProvisionData(state, args, options, specialityMenu, data, result)) {
        if (args.Progress)
            args.Progress->Finish();
        return result;
    }
    const std::string &p = args.Parameters;
    const bool bySpeciality = SpecTableBySpeciality(s, options);
    const bool allSemesters = tabHas(p, "^=0");

    THtmlPage page;
    HtmlPageStart(page);
    // The speciality table's title names the half year unless all semesters were asked for:
    // HalfYear "0" is autumn, and anything else is spring.
    if (options.Mode == kSpecTableBySpeciality) {
        const std::string word =
            bySpeciality ? AnsiToUtf8Text(s.Text(Key("po-specs-profs"))) : "направлениям";
        if (allSemesters) {
            page.push_back(R"(<p><h1 align="center">Davadeviridizorarid по )" + word + "</h1>");
        } else {
            page.push_back(R"(<p><h1 align="center">Davadeviridizorarid по )" + word +
                           " на текущее полугодие ");
            page.push_back(data.HalfYear == "0" ? "(осеннее) </h1>" : "(весеннее) </h1>");
        }
    } else {
        // The sections use the report's own title, which arrives as ANSI.
        page.push_back(R"(<p><h1 align="center"> )" + HtmlText(AnsiToUtf8Text(args.Title)) +
                       "</h1>");
    }
    HtmlParameterHeadings(page, args.Database,
                          HtmlParameterFormat(bySpeciality ? THtmlParamBlock::BySpeciality
                                                           : THtmlParamBlock::ByDirection,
                                              s.Text(Key("Vid_Obuch")), s.Text(Key("Spec-Prof"))),
                          p);
    // The current-semester note appears only for the sections, and only when parameters are given
    // without "^=0".
    if (options.Mode != kSpecTableBySpeciality && !p.empty() && !allSemesters)
        page.push_back(R"(<p><h4 align="center"> (Для текущего семестра) </h2>)");
    page.push_back(
        R"(<table border=1 align="center" cellspacing=1 cellpadding=5 bgcolor="#FFFFF0">)");
    page.push_back("<tr>");
    // Sections 2 and 4 write their header and rows themselves, inside the row opened just above.
    if (options.Mode == kSpecTableSection2 || options.Mode == kSpecTableSection4) {
        SpecLicensingRows(state, args, options, data, specialityMenu, page);
    } else {
        if (options.Mode == kSpecTableBySpeciality)
            tabSpecialityHeader(page, s, bySpeciality, allSemesters);
        else
            tabSectionHeader(page, s, bySpeciality, options, p);
        page.push_back("</tr>");
        tabRows(page, s, args, options, data, specialityMenu);
    }
    // With show_glob_task on, every collected row, shown or not, is appended to the trace as its
    // item (or code), titles and copies, and the trace goes to TabSpec.pft.
    if (s.On(Key("show_glob_task"))) {
        data.Trace.Append(Utf8ToAnsiText("На вывод Специальность-Дисциплина - книг-студентов:"));
        for (const TSpecRow &row : data.Rows)
            data.Trace.Append(Utf8ToAnsiText((row.Item.empty() ? row.Code : row.Item) + " - " +
                                             row.Titles + " - " + row.Copies));
        WriteKKOTrace("TabSpec.pft", data.Trace);
    }
    page.push_back("</table>");
    page.push_back("</body>");
    page.push_back("</html>");
    result.Written = SaveHtmlPage(args.OutputFile, page, true);
    if (args.Progress)
        args.Progress->Finish();
    return result;
}
