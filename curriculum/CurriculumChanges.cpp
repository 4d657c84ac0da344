/*
 * Builds and writes the curriculum's faculty, department and contingent records through the server
 * commands, first checking by search that the record is not already there. Each adder follows the
 * same path. It makes a code from the name when none is given and runs a duplicate search, whose
 * failure stops the change. It then asks through ConfirmChange or a message box, and either reads
 * a found record whole and adds a field or starts a new record. WriteCurriculumRecord does the
 * write, and only after it succeeds does ExtendReferenceMenu add the code to the matching menu in
 * ctx.Menus and store its file. Failed writes and stores leave a line in the caller's protocol,
 * while refusals are shown in an error box.
 */
#include "curriculum/CurriculumChanges.h"

#include "common/Codecs.h"
#include "common/MenuFiles.h"
#include "common/MessageBox.h"
#include "common/MessageTable.h"
#include "common/RecordList.h"
#include "common/TextUtils.h"
#include "server/Commands.h"
#include "services/MenuReading.h"

namespace {

// Message texts are QString: ansi converts the 8-bit names and protocol text, utf8 converts the
// UTF-8 record codes.
QString ansi(const std::string &text) {
    return AnsiToWide(text);
}
QString utf8(const std::string &text) {
    return QString::fromStdString(text);
}

void refuse(const QString &text) {
    msgbox::error(MessageCaption(140), text);
}

// A write counts only when the request returned 1 and the first answer line parses as a number of
// 0 or more, so an answer of "-3" or "x" is refused.
bool writeAccepted(int result, const TStringList &answer) {
    int code = -1;
    return result == 1 && !answer.IsEmpty() && tryStrToInt(answer[0], code) && code >= 0;
}

} // namespace

bool WriteCurriculumRecord(const TChangeContext &ctx, TStringList &record, TStringList &protocol) {
    TStringList answer;
    const int result = RequestWriteRecord(ctx.Db, false, ctx.Actualize, record, answer);
    if (writeAccepted(result, answer))
        return true;
    // With an empty answer the protocol line falls back to the request's own result.
    protocol.Append(Utf8ToAnsiText("Запись не сохранена: ошибка ") +
                    (answer.IsEmpty() ? std::to_string(result) : answer[0]));
    return false;
}

bool ReadCurriculumRecord(const TChangeContext &ctx, int mfn, TStringList &record) {
    // All three checks must pass, so a record read only in part, or one carrying another MFN than
    // the one asked for, is rejected before any caller could write it back.
    return RequestReadRecord(ctx.Db, mfn, false, record) == 1 && !recordNeverReadWhole(record) &&
           GetRecordMfn(record) == mfn;
}

bool ConfirmChange(const TChangeContext &ctx, const QString &question) {
    if (!ctx.ShowMes)
        return ctx.ShowMesYes;
    return msgbox::question(MessageCaption(138), question) == msgbox::Yes;
}

TMenuExtension ExtendReferenceMenu(const TChangeContext &ctx, TStringList &menu,
                                   const std::string &fileName, const std::string &code,
                                   const std::string &name, TStringList &protocol) {
    // The menu is extended in a copy, and the caller's menu changes only once the server has
    // stored the file, so a failed store leaves memory and file as they were.
    TStringList lines = menu;
    const TMenuAddResult added = AddMenuPairKeepingEnd(lines, code, name);
    if (added == TMenuAddResult::Unchanged)
        return TMenuExtension::Unchanged;
    TStringList answer;
    // The store counts only with request result 1 and a first answer line of exactly "0".
    if (StoreMenuFile("10", ctx.Db, fileName, lines, answer) != 1 || answer.IsEmpty() ||
        answer[0] != "0") {
        protocol.Append(Utf8ToAnsiText("Справочник не сохранён: ") + fileName);
        return TMenuExtension::Failed;
    }
    menu = lines;
    // MenuStored is optional and is told the file name only after a successful store.
    if (ctx.MenuStored)
        ctx.MenuStored(fileName);
    if (added == TMenuAddResult::Created) {
        protocol.Append(Utf8ToAnsiText("Создан справочник ") + fileName);
        return TMenuExtension::Created;
    }
    protocol.Append(Utf8ToAnsiText("Пополнен справочник ") + fileName);
    return TMenuExtension::Extended;
}

int WriteNewCurriculumRecord(const TChangeContext &ctx, TStringList &record,
                             TStringList &protocol) {
    // The MFN is taken from the record after the write, and 0 marks a refused write, which callers
    // test as mfn <= 0.
    return WriteCurriculumRecord(ctx, record, protocol) ? GetRecordMfn(record) : 0;
}

bool AddFacultyRecord(const TChangeContext &ctx, const std::string &form,
                      const std::string &formName, const std::string &branch, TStringList &protocol,
                      bool ask, const std::string &facultyName, std::string facultyCode) {
    // The name is 8-bit but the code goes into UTF-8 records, hence the conversion of the code
    // made from up to four characters of each word.
    if (facultyCode.empty() && !facultyName.empty())
        facultyCode = AnsiToUtf8Text(MakeCodeFromName(facultyName, 4));
    if (facultyCode.empty()) {
        // A name of quotes and apostrophes alone gives no code to file the faculty under.
        refuse(facultyName.empty()
                   ? QStringLiteral("Не задан код факультета")
                   : QStringLiteral("Код факультета не составлен из названия \"") +
                         ansi(facultyName) +
                         QStringLiteral("\": в нём нет знаков, которые могут стоять в коде"));
        return false;
    }
    // The duplicate check decides the write: one that could not run stops it.
    const TSearchHits existing =
        CountCurriculum(ctx.Db, QueryOfTerms({{"FFO=", facultyCode + "-" + form}}));
    if (existing.Failed) {
        refuse(SearchFailureText(existing));
        return false;
    }
    if (existing.Found) {
        refuse("Факультет уже существует: " + utf8(facultyCode) + "-" + ansi(formName));
        return false;
    }
    // With ask false the record is written without a question, even while ShowMes is on.
    if (ask && !ConfirmChange(ctx, "Новый факультет " + utf8(facultyCode) + " для формы обучения " +
                                       ansi(formName) + ". Продолжить?"))
        return false;
    TStringList record;
    InitNewRecord(record);
    // Field 920 "FAK" marks a faculty record, 93 holds its code, 98 the form and 91 the branch
    // when one is given.
    AddField(record, 920, 0, "FAK");
    AddField(record, 93, 0, facultyCode);
    AddField(record, 98, 0, form);
    if (!branch.empty())
        AddField(record, 91, 0, branch);
    const int mfn = WriteNewCurriculumRecord(ctx, record, protocol);
    if (mfn <= 0)
        return false;
    protocol.Append(Utf8ToAnsiText("Создан новая запись факультета MFN=") + std::to_string(mfn));
    // The menu result is not checked: the record is already written, so the call reports success
    // whether or not the menu could be stored. The code is converted to 8-bit like the menu lines.
    if (ctx.Menus)
        ExtendReferenceMenu(ctx, ctx.Menus->Faculty, ctx.FacultyMenuFile,
                            Utf8ToAnsiText(facultyCode), facultyName, protocol);
    return true;
}

bool AddDepartmentToFaculty(const TChangeContext &ctx, const std::string &form,
                            const std::string &faculty, std::string department,
                            TStringList &protocol, const std::string &departmentName) {
    // Department codes are made with length 6, and with neither code nor name the call fails
    // without a message.
    if (department.empty() && !departmentName.empty())
        department = AnsiToUtf8Text(MakeCodeFromName(departmentName, 6));
    if (department.empty())
        return false;
    const TSearchHits hits =
        SearchCurriculum(ctx.Db, QueryOfTerms({{"FFO=", faculty + "-" + form}}), 0, 1, "v98/(v5/)");
    if (hits.Failed) {
        refuse(SearchFailureText(hits));
        return false;
    }
    // A search that is Found but lists no hit lines falls to the else branch and writes a new
    // faculty record.
    if (hits.Found && !hits.Hits.IsEmpty()) {
        const std::string upperForm = UpperCaseUtf8(form);
        const std::string upperDepartment = UpperCaseUtf8(department);
        for (const auto &hit : hits.Hits) {
            TStringList lines;
            lines.SetText(hit.text);
            // Hits of another form are skipped, and form and departments compare in upper case, so
            // "ab" counts as a duplicate of "AB".
            if (lines.IsEmpty() || UpperCaseUtf8(lines[0]) != upperForm)
                continue;
            for (int i = 1; i < lines.Count(); ++i)
                if (UpperCaseUtf8(lines[i]) == upperDepartment) {
                    refuse("Для факультета " + utf8(faculty) + " (" + utf8(form) + ") кафедра " +
                           utf8(department) + " уже существует");
                    return false;
                }
        }
        // The question comes only after every hit has been scanned, so it is asked just for a
        // department that no matching record lists.
        if (!ConfirmChange(ctx, "Новая кафедра " + utf8(department) + " для факультета " +
                                    utf8(faculty) + " формы обучения " + utf8(form) +
                                    ". Продолжить?"))
            return false;
        // The department goes into the record of the last hit listed.
        const int mfn = hits.Hits.Objects(hits.Hits.Count() - 1);
        TStringList record;
        // A record not read whole is never written back.
        if (!ReadCurriculumRecord(ctx, mfn, record)) {
            protocol.Append(Utf8ToAnsiText("Запись факультета не прочитана. MFN=") +
                            std::to_string(mfn));
            return false;
        }
        // Field 5 is added as one more occurrence, and the departments already there stay.
        AddField(record, 5, 0, department);
        if (!WriteCurriculumRecord(ctx, record, protocol))
            return false;
        protocol.Append(Utf8ToAnsiText("Дописана запись факультета MFN=") + std::to_string(mfn));
    } else {
        // No faculty record exists for this code and form, so one is created with the department
        // already in it, and no question is asked.
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, 0, "FAK");
        AddField(record, 93, 0, faculty);
        AddField(record, 98, 0, form);
        AddField(record, 5, 0, department);
        if (WriteNewCurriculumRecord(ctx, record, protocol) <= 0)
            return false;
        protocol.Append(
            Utf8ToAnsiText("Создано: для факультета " + faculty + " кафедра " + department));
    }
    if (ctx.Menus)
        ExtendReferenceMenu(ctx, ctx.Menus->Department, ctx.DepartmentMenuFile,
                            Utf8ToAnsiText(department), departmentName, protocol);
    return true;
}

std::string ContingentField(const TNewContingent &c, TBranchPlace branchPlace) {
    // For example, faculty "EF", form "1", semester "03", speciality "38.03" and no branch give
    // "^AEF^O1^F3^C38.03". A branch "K" follows ^O1 by default, or comes last with
    // TBranchPlace::Last.
    std::string field = "^A" + c.Faculty + "^O" + c.Form;
    if (!c.Branch.empty() && branchPlace == TBranchPlace::AfterForm)
        field += "^L" + c.Branch;
    const std::string semester = NormalizeSemester(c.Semester);
    // The semester "-" writes no ^F, which makes the record one without a semester.
    if (!semester.empty() && semester != "-")
        field += "^F" + semester;
    if (!c.Speciality.empty())
        field += "^C" + c.Speciality;
    if (!c.Direction.empty())
        field += "^N" + c.Direction;
    if (!c.Kind.empty())
        field += "^V" + c.Kind;
    if (!c.Branch.empty() && branchPlace == TBranchPlace::Last)
        field += "^L" + c.Branch;
    return field;
}

bool AddContingentRecord(const TChangeContext &ctx, const TNewContingent &c,
                         TStringList &protocol) {
    // With a branch the faculty is searched under VFAKF= and the upper-cased branch under VFIL=;
    // without one it is searched under VFAK=.
    std::vector<TTerm> terms{{"VFO=", c.Form}, {c.Branch.empty() ? "VFAK=" : "VFAKF=", c.Faculty}};
    if (!c.Branch.empty())
        terms.push_back({"VFIL=", UpperCaseUtf8(c.Branch)});
    // The copy is taken before speciality, direction and kind are added, so the second search
    // finds every record of the semester whatever its speciality.
    std::vector<TTerm> semesterTerms = terms;
    const std::string semester = NormalizeSemester(c.Semester);
    if (!semester.empty() && semester != "-")
        semesterTerms.push_back({"VSEM=", semester});
    for (const auto &[prefix, value] :
         {std::pair{"VSPEC=", c.Speciality}, {"VNAPR=", c.Direction}, {"VVO=", c.Kind}})
        if (!value.empty())
            terms.push_back({prefix, value});
    // The full terms also carry the semester, so the first search asks whether exactly this
    // contingent exists.
    if (!semester.empty() && semester != "-")
        terms.push_back({"VSEM=", semester});
    // The semester "-" has no search term: of its hits only the records
    // without a semester are its own, the others belong to the semesters.
    const bool semesterless = semester.empty() || semester == "-";
    // Both searches decide what is written: one that could not run stops the call.
    const TSearchHits existing = semesterless
                                     ? SearchSemesterless(ctx.Db, QueryOfTerms(terms), "")
                                     : CountCurriculum(ctx.Db, QueryOfTerms(terms));
    if (existing.Failed) {
        refuse(SearchFailureText(existing));
        return false;
    }
    // This question is shown whatever ShowMes says, and only Yes goes on.
    if (existing.Found &&
        msgbox::question(MessageCaption(138),
                         "Запись VUZ для факультета-ФО-семестра-специальности уже существует!. "
                         "Продолжить?") != msgbox::Yes)
        return false;
    const std::string field = ContingentField(c);
    // Each hit's text is the ^C, ^N and ^V subfields of field 68, so an empty text marks a record
    // that has none of them yet.
    const std::string format = "v68^C,v68^N,v68^V";
    const TSearchHits hits =
        semesterless ? SearchSemesterless(ctx.Db, QueryOfTerms(semesterTerms), format)
                     : SearchCurriculum(ctx.Db, QueryOfTerms(semesterTerms), 0, 1, format);
    if (hits.Failed) {
        refuse(SearchFailureText(hits));
        return false;
    }
    // The first hit (for "-" the first record without a semester) takes the
    // new speciality when it has none yet.
    const int first = 0;
    bool written = false;
    if (hits.Found && first < hits.Hits.Count() && hits.Hits[first].empty()) {
        // The semester's record without a speciality gets this one.
        const int mfn = hits.Hits.Objects(first);
        TStringList record;
        if (!ReadCurriculumRecord(ctx, mfn, record)) {
            protocol.Append(Utf8ToAnsiText("Запись контингента не прочитана. MFN=") +
                            std::to_string(mfn));
            return false;
        }
        const int at = FindFieldOccurrence(record, 68, 1);
        if (at > 0)
            SetFieldValue(record, at, std::string());
        AddField(record, 68, 0, field);
        written = WriteCurriculumRecord(ctx, record, protocol);
        if (written)
            protocol.Append(Utf8ToAnsiText("Дописана запись. MFN=") + std::to_string(mfn));
    } else {
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, 0, "VUZ");
        AddField(record, 68, 0, field);
        const int mfn = WriteNewCurriculumRecord(ctx, record, protocol);
        written = mfn > 0;
        if (written)
            protocol.Append(Utf8ToAnsiText("Новая запись. MFN=") + std::to_string(mfn));
    }
    // The result reports menu growth, not the write. A written record with no menus in memory, or
    // with menus already listing both codes, still returns false.
    if (!written || !ctx.Menus)
        return false;
    bool extended = false;
    const auto extend = [&](TStringList &menu, const std::string &file, const std::string &code,
                            const std::string &name) {
        // An empty code adds no menu line.
        if (code.empty())
            return;
        const TMenuExtension result =
            ExtendReferenceMenu(ctx, menu, file, Utf8ToAnsiText(code), name, protocol);
        extended =
            extended || result == TMenuExtension::Created || result == TMenuExtension::Extended;
    };
    extend(ctx.Menus->Speciality, ctx.SpecialityMenuFile, c.Speciality, c.SpecialityName);
    extend(ctx.Menus->Direction, ctx.DirectionMenuFile, c.Direction, c.DirectionName);
    return extended;
}

std::vector<int> AddSemesterRecords(const TChangeContext &ctx, const std::string &form,
                                    const std::string &faculty, const std::string &branch,
                                    const std::string &semesters) {
    std::vector<int> mfns;
    TStringList parts;
    // Each part is normalized, so "1/03/-" yields 1, 3 and "-", and empty parts are skipped.
    parts.SetDelimited(semesters, '/');
    // The protocol is local and only supplies the last line for the error box when a write fails.
    TStringList protocol;
    for (const auto &part : parts) {
        const std::string semester = NormalizeSemester(part.text);
        if (semester.empty())
            continue;
        // Both checks decide the write: one that could not run skips the semester.
        // The semester "-" has no key of its own: the faculty and form's key
        // reaches every semester's records, and those without a semester are its.
        const TSearchHits key =
            semester == "-"
                ? SearchSemesterless(ctx.Db, QueryOfTerms({{"!", faculty + form}}), "")
                : CountCurriculum(ctx.Db, QueryOfTerms({{"!", faculty + form + "-S" + semester}}));
        // The key searched joins faculty and form with "-S" and the semester, so "EF", "1" and "2"
        // search !EF1-S2.
        if (key.Failed) {
            refuse(SearchFailureText(key));
            // A failed or refused check skips only this semester, and the loop goes on with the
            // next.
            continue;
        }
        if (key.Found) {
            refuse("Запись VUZ для факультета-ФО-семестра уже существует!");
            continue;
        }
        const TSearchHits data =
            CountCurriculum(ctx.Db, QueryOfTerms({{"VFAK=", UpperCaseUtf8(faculty)},
                                                  {"VVO=", UpperCaseUtf8(form)},
                                                  {"VSEM=", UpperCaseUtf8(semester)}}));
        if (data.Failed) {
            refuse(SearchFailureText(data));
            continue;
        }
        // Data already found under these terms triggers a question before another record is
        // written, whatever ShowMes says.
        if (data.Found && msgbox::question(MessageCaption(138),
                                           "Данные для Факультета-ФО-семестра уже "
                                           "существует. Создать новую запись?") != msgbox::Yes)
            continue;
        // Here the branch is written last, so "EF", "1", semester "2" and branch "K" give
        // "^AEF^O1^F2^LK".
        std::string field = "^A" + faculty + "^O" + form;
        if (semester != "-")
            field += "^F" + semester;
        if (!branch.empty())
            field += "^L" + branch;
        TStringList record;
        InitNewRecord(record);
        AddField(record, 920, 0, "VUZ");
        AddField(record, 68, 0, field);
        const int mfn = WriteNewCurriculumRecord(ctx, record, protocol);
        if (mfn > 0)
            mfns.push_back(mfn);
        else
            refuse(AnsiToWide(protocol[protocol.Count() - 1]));
    }
    // The MFNs follow the order of the semesters written, and skipped ones leave no entry.
    return mfns;
}
