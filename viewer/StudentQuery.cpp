#include "viewer/StudentQuery.h"

#include "common/Codecs.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "common/TextUtils.h"
#include "format/FormatRunner.h"
#include "main/GlobalCorrection.h"
#include "main/Startup.h"
#include "main/StudentsForLink.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"
#include "viewer/RecordViewer.h"

#include <algorithm>

namespace {

// The university's format when its student-query file is missing or empty.
const std::string kBuiltInStudentFormat =
    "if v920: 'DISC' then \"IDD=\"v3^0 else \"?\"d68,v68^a\"-\",,v68^n\"-\",v68^c\"-\" ,"
    "v68^v\"-\",v68^o\"-\",v68^f\"-\" fi";
// The search of a discipline's textbooks (or a contingent's) in the catalogue.
const std::string kTextbooksFormat =
    "if v920: 'DISC' then \"IDD=\"v3^0 else if &uf('Ksemo.mnu|'v68^f)<>'' then '!0=' else '!9=' "
    "fi ,,,v68^a,v68^n,v68^c,v68^v,v68^o,'-S'v68^f fi";

const QString kNoData = QStringLiteral("<br> Нет данных");
const QString kTextbooksCaption = QStringLiteral("Используются учебники");

const TWorkstationSettings &settingsOf(const TCurriculumContext &context) {
    return ViewerSettings(context.Settings);
}
const std::string &universityDatabase(const TWorkstationSettings &s) {
    return s.Text(Key("NameVUZ"));
}
const std::string &readersDatabase(const TWorkstationSettings &s) {
    return s.Text(Key("NameRdr"));
}

std::string withPftExtension(const std::string &name) {
    return name.find('.') == std::string::npos ? name + ".pft" : name;
}

// A format file of the database's folder: its lines that are no comment,
// joined by the separator. Empty when the file is missing or empty.
std::string formatFileText(const std::string &database, const std::string &name,
                           const std::string &separator) {
    TStringList lines;
    GetServerTextFile("10", database, withPftExtension(name), lines);
    std::string text;
    bool first = true;
    for (const auto &line : lines) {
        if (line.text.rfind("/*", 0) == 0)
            continue;
        if (!first)
            text += separator;
        text += line.text;
        first = false;
    }
    return text;
}

// The output lines of a server format for one record (after its "0").
TStringList formatOutput(const std::string &database, int mfn, const std::string &format) {
    TStringList answer;
    TStringList lines;
    if (RequestFormatRecord(database, mfn, format, answer) != 1 || answer.Count() < 1 ||
        answer[0] != "0")
        return lines;
    std::string text;
    for (int i = 1; i < answer.Count(); ++i) {
        if (i > 1)
            text += "\r\n";
        text += DecodeLineBreaks(answer[i]);
    }
    lines.SetText(text);
    return lines;
}

// The text of a hit line (the MFN already split off), line breaks decoded.
std::string hitText(const std::string &line) {
    return DecodeLineBreaks(line);
}

QString numbered(const QStringList &items) {
    QString html;
    for (int i = 0; i < items.size(); ++i)
        html += QStringLiteral("<br><b> %1.  </b> ").arg(i + 1) + items[i];
    return html;
}

std::string universityQuery(const TCurriculumContext &context, int mfn) {
    const std::string &name = settingsOf(context).Text(Key("VuzSchStudPft"));
    std::string text = formatFileText(context.Database, name, "");
    if (text.empty())
        text = kBuiltInStudentFormat;
    // The half-year goes into global variable 5 for the format to read; the
    // variable is written by "+7W" (a bare "7" would upper-case the text into
    // the output, ahead of the query).
    TStringList answer;
    if (RequestFormatRecord(context.Database, mfn,
                            "&uf('+7W5#" + context.HalfYearCode + "'),," + text, answer) != 1 ||
        answer.Count() < 2 || answer[0] != "0")
        return {};
    return DecodeLineBreaks(answer[1]);
}

void addVirtualFields(TStringList &record, const TCurriculumContext &context) {
    for (int n = GetFieldCount(record); n >= 1; --n) {
        const int tag = GetFieldTag(record, n);
        if (tag == 1001 || tag == 1003 || (tag >= 1007 && tag <= 1013) || tag == 1020)
            record.Delete(n + 3);
    }
    const TWorkstationSettings &s = settingsOf(context);
    AddField(record, 1001, 0, context.HalfYearCode);
    AddField(record, 1003, 0, AnsiToUtf8Text(context.BranchCode));
    const std::string &spec = s.Text(Key("DefaultModeSpec"));
    if (!spec.empty())
        AddField(record, 1007, 0, AnsiToUtf8Text(spec));
    const std::string &level = s.Text(Key("DefaultModeVO"));
    if (!level.empty())
        AddField(record, 1008, 0, AnsiToUtf8Text(level));
    if (context.ProvisionView != "1")
        return;
    AddField(record, 1020, 0, "1");
    const TSettingId keys[] = {Key("VidInKKO"),  Key("FOInKKO"),   Key("SemInKKO"),
                               Key("SpecInKKO"), Key("NaprInKKO"), Key("FakInKKO")};
    int tag = 1008;
    // A switch that is off is handed over empty: an ini of an earlier version
    // may hold "0", which a format testing the field would take as set.
    for (const TSettingId key : keys) {
        const std::string value = s.Text(key);
        AddField(record, tag++, 0, StrToIntOrZero(value) != 0 ? AnsiToUtf8Text(value) : "");
    }
}

std::string catalogueQuery(const TCurriculumContext &context, int mfn) {
    TStringList record;
    if (RequestReadRecord(context.Database, mfn, false, record) != 1 || record.Count() < 4)
        return {};
    addVirtualFields(record, context);
    const TWorkstationSettings &s = settingsOf(context);
    if (s.On(Key("show_glob_task"))) {
        TStringList trace;
        for (int n = 1; n <= GetFieldCount(record); ++n)
            trace.Append("#" + std::to_string(GetFieldTag(record, n)) + ": " +
                         GetFieldValue(record, n, ""));
        WriteWorkFolderTrace(QStringLiteral("Temp_record.txt"), trace);
    }
    TStringList lines;
    if (!s.On(Key("AccessRDR")) || !context.BranchCode.empty()) {
        FormatRecordByFile(std::as_const(record), context.Database, s.Text(Key("Sch_Stud_VUZ")),
                           lines);
        return lines.Count() > 0 ? lines[0] : std::string();
    }
    FormatRecordByFile(std::as_const(record), context.Database, s.Text(Key("Sch_Stud_RDR")), lines);
    std::string query;
    for (const auto &line : lines) {
        if (line.text.empty())
            continue;
        if (!query.empty())
            query += '+';
        query += '(' + line.text + ')';
    }
    return query;
}

} // namespace

std::string ComputeStudentQuery(const TCurriculumContext &context, int portionMfn,
                                int portion691Mfn, int mfn) {
    const TWorkstationSettings &s = settingsOf(context);
    std::string query;
    if (context.Database == universityDatabase(s)) {
        if (portionMfn > 0)
            query = universityQuery(context, portionMfn);
    } else if (context.Database != readersDatabase(s) && portion691Mfn > 0) {
        query = catalogueQuery(context, mfn > 0 ? mfn : portion691Mfn);
    }
    return UpperCaseUtf8(query);
}

TViewerList TextbooksUsedList(const TWorkstationSettings &settings, const std::string &database,
                              int mfn) {
    TViewerList list;
    list.Caption = kTextbooksCaption;
    QStringList items;
    if (database == universityDatabase(settings)) {
        TStringList answer;
        if (RequestFormatRecord(database, mfn, kTextbooksFormat, answer) == 1 &&
            answer.Count() >= 2 && answer[0] == "0" && !answer[1].empty()) {
            // The record's code or contingent is the term; one that cannot
            // stand in a term lists nothing rather than another's textbooks.
            const TSearchTermValue query =
                SearchTerm({}, UpperCaseUtf8(DecodeLineBreaks(answer[1])));
            TStringList hits;
            if (!query.Ok())
                list.Message = ValueRefusalText(query, true);
            else if (RequestSearch(PrivateDatabaseName(settings), query,
                                   settings.Int(Key("MaxStudDisplay")), 1,
                                   "@" + settings.Text(Key("BriefPft")), hits) == 1 &&
                     hits.Count() > 2 && hits[0] == "0")
                for (int i = 2; i < hits.Count(); ++i)
                    items.append(utf8ToWide(hitText(hits[i])));
        }
    } else if (database == readersDatabase(settings)) {
        const std::string format = formatFileText(database, settings.Text(Key("RecomendRDR")), " ");
        if (!format.empty())
            for (const auto &line : formatOutput(database, mfn, format))
                if (!line.text.empty())
                    items.append(utf8ToWide(line.text));
    }
    list.Text = items.isEmpty() ? kNoData : numbered(items);
    // The list says why it is empty when its term was refused.
    if (!list.Message.isEmpty())
        list.Text += QStringLiteral("<br> ") + list.Message.toHtmlEscaped();
    return list;
}

TViewerList DisciplinesList(const TWorkstationSettings &settings, int mfn) {
    TViewerList list;
    list.Caption = QStringLiteral("Дисциплины, изучаемые студентом");
    const std::string &database = readersDatabase(settings);
    const std::string format = formatFileText(database, settings.Text(Key("DiscForRDR")), " ");
    if (!format.empty())
        for (const auto &line : formatOutput(database, mfn, format))
            if (!line.text.empty())
                list.Text += QStringLiteral("<br>") + utf8ToWide(line.text);
    if (list.Text.isEmpty())
        list.Text = kNoData;
    return list;
}

namespace {

// The search the students list runs: the readers database with [Main]
// AccessRDR on and no branch, else the university's contingents.
struct TStudentSearch {
    std::string database;
    std::string displayFormat;
    std::string countFormat;
    bool readers = false;
};

TStudentSearch studentSearch(const TCurriculumContext &context) {
    const TWorkstationSettings &s = settingsOf(context);
    if (s.On(Key("AccessRDR")) && context.BranchCode.empty())
        return {readersDatabase(s), s.Text(Key("ListRdrPft")), "'1'", true};
    return {universityDatabase(s), s.Text(Key("ListNumbRdrPft")), "v68", false};
}

// The number of students the query finds, or why it is not known (a search
// or a count that failed is never "no students"). found is false when the
// search answered with no hits. halfYear picks the semesters counted ("O"
// odd, "V" even, empty all); hitTotal, when given, gets the search's number
// of hits.
TStudentCount countStudents(const TStudentSearch &search, const TCurriculumContext &context,
                            const TSearchQuery &query, bool &found,
                            const std::string &halfYear = {}, int *hitTotal = nullptr,
                            TStringList *counted = nullptr) {
    found = false;
    if (hitTotal)
        *hitTotal = 0;
    TStringList hits;
    const int rc = RequestSearch(search.database, query, 0, 1, search.countFormat, hits);
    if (rc != 1 || hits.Count() < 2 || hits[0] != "0")
        return StudentCountFailed("поиск студентов", ServerAnswerCode(rc, hits));
    if (hitTotal)
        *hitTotal = StrToIntOrZero(hits[1]);
    if (hits.Count() < 3)
        return {};
    found = true;
    const TWorkstationSettings &s = settingsOf(context);
    const bool byZ = s.On(Key("NoBriefKontNoRdr"));
    int total = 0;
    TLinkLines keys;
    for (int i = 2; i < hits.Count(); ++i) {
        const std::string text = hitText(hits[i]);
        if (counted)
            counted->Append(text + " - " + std::to_string(hits.Objects(i)));
        if (search.readers) {
            total += StrToIntOrZero(text);
        } else if (byZ) {
            total += StrToIntOrZero(GetSubfield(text, "Z"));
        } else {
            keys.Add(text, "OVN", '!');
        }
    }
    if (!search.readers && !byZ)
        return CountStudentsForLink(universityDatabase(s), halfYear, context.BranchCode + "!!!!!!!",
                                    '!', keys);
    return {total, {}};
}

// The total a list ends with: the number, or the "not counted" mark when the
// count failed; the failure joins the list's message.
QString totalText(const TStudentCount &count, TViewerList &list) {
    if (count.Ok())
        return QString::number(count.Students);
    if (!list.Message.isEmpty())
        list.Message += u'\n';
    list.Message += QStringLiteral("Студенты не подсчитаны: ") + utf8ToWide(count.Failure);
    return utf8ToWide(kStudentsNotCounted);
}

// The listing of the students: the query's hits in the display format, a
// row of dots when fewer were listed than counted. listed gets their number.
QString listStudents(const TWorkstationSettings &settings, const TStudentSearch &search,
                     const TSearchQuery &query, int &listed, int &hitCount) {
    TStringList hits;
    QString body;
    listed = 0;
    hitCount = 0;
    if (!query.IsEmpty() &&
        RequestSearch(search.database, query, settings.Int(Key("MaxStudDisplay")), 1,
                      "@" + search.displayFormat, hits) == 1 &&
        hits.Count() > 2) {
        hitCount = StrToIntOrZero(hits[1]);
        for (int i = 2; i < hits.Count(); ++i, ++listed)
            body += utf8ToWide(hitText(hits[i]));
    }
    return body;
}

// The provision view's students: the query the provision calculation used for
// the record, counted in the semesters of the current half-year, under a
// heading of the link pane's item and with the total at the end.
TViewerList provisionStudents(const TCurriculumContext &context, const TStudentSearch &search,
                              int mfn, TViewerList list) {
    const int at = context.ProvisionQueries.IndexOfObject(mfn);
    // The query the calculation's students format made; it is only shown here.
    const TSearchQuery query =
        TSearchQuery::FromServer(at >= 0 ? context.ProvisionQueries[at] : std::string());
    const TWorkstationSettings &s = settingsOf(context);
    // Counted as the provision calculation counts: no half-year letter while
    // its semester switch is off (nothing or "0") or past semesters are shown.
    const std::string halfYear = s.On(Key("ShowNoCurrentSem"))
                                     ? std::string()
                                     : StudentHalfYearLetter(s, context.HalfYearCode);
    TStudentCount total;
    int hitTotal = 0;
    if (!query.IsEmpty()) {
        bool found = false;
        total = countStudents(search, context, query, found, halfYear, &hitTotal);
    }
    QString body;
    int listed = 0, hitCount = 0;
    if (hitTotal > 0) {
        body = listStudents(s, search, query, listed, hitCount);
    } else if (total.Ok()) {
        TStringList answer;
        if (RequestFormatRecord(search.database, 1, "@" + search.displayFormat, answer) == 1 &&
            answer.Count() > 1 && answer[0] == "0")
            body = utf8ToWide(DecodeLineBreaks(answer[1]));
    }
    list.Rich = body.startsWith(u'{');
    const QString heading = QStringLiteral("Для ") + utf8ToWide(context.LinkItemText) +
                            QStringLiteral(" (") + utf8ToWide(context.SearchTypeText) +
                            QStringLiteral(")");
    const QString ending = QStringLiteral(" Всего - ") + totalText(total, list);
    const QString all = QStringLiteral("Все студенты");
    if (list.Rich) {
        list.Text = QStringLiteral("{\\b ") + heading + QStringLiteral("\\par }") + body;
        if (hitCount > listed)
            list.Text += QStringLiteral("{\\par . . . . . . \\par }");
        list.Text += QStringLiteral("{\\b ") + ending + QStringLiteral("\\par \\par ") + all +
                     QStringLiteral("\\b0 }");
    } else {
        // Without a link key there is no item to name in the heading.
        if (!context.LinkKey.empty() && context.LinkKey != "*")
            list.Text = QStringLiteral("<TR><TD><b>") + heading + QStringLiteral("</b></TD></TR>");
        list.Text += body;
        if (hitCount > listed)
            list.Text += QStringLiteral("<TR> . . . . . . </TR>");
        list.Text += QStringLiteral("<TR><TD><b>") + ending + QStringLiteral("</b></TD></TR>") +
                     QStringLiteral("<BR><TR>") + all + QStringLiteral("</TR>");
    }
    return list;
}

} // namespace

TViewerList StudentsList(const TCurriculumContext &context, int mfn,
                         const std::string &studentQuery) {
    TViewerList list;
    const TWorkstationSettings &s = settingsOf(context);
    const TStudentSearch search = studentSearch(context);
    QString season;
    const std::string &sem = s.Text(Key("SemInKKO"));
    if (context.ProvisionView == "1" && (sem.empty() || sem == "0"))
        season = QStringLiteral(" (без учета семестра)");
    else
        season = context.HalfYearCode == "9" ? QStringLiteral("весенний семестр")
                                             : QStringLiteral("осенний семестр");
    list.Caption = QStringLiteral("MFN=%1. Студенты: ").arg(mfn) + season;
    if (context.CoefficientDown && !context.ProvisionQueries.IsEmpty())
        return provisionStudents(context, search, mfn, list);
    if (studentQuery.empty()) {
        list.Error = true;
        list.Stop = true;
        list.Message = QStringLiteral("Нет студентов для текущего полугодия!");
        return list;
    }
    QStringList notes{QStringLiteral(
        "(Без учета выделенных фондов, без учета основная/дополнительная, без учета языка) <BR>")};
    const QString noHalfYear = QStringLiteral("(Без учета полугодия) <BR>");
    if (context.HalfYearCode.empty())
        notes.append(noHalfYear);
    // The students format made the query; the students are only shown.
    TSearchQuery query = TSearchQuery::FromServer(studentQuery);
    TStringList trace;
    trace.Append(query.Text());
    bool found = false;
    TStudentCount total = countStudents(search, context, query, found, {}, nullptr, &trace);
    if (s.On(Key("show_glob_task")))
        WriteWorkFolderTrace(QStringLiteral("QueryRDR_in_Memo.txt"), trace);
    // A count that failed is no proof that nobody studies by the query: the
    // list goes on with it, and its total says the count was not made.
    if (!found && total.Ok()) {
        list.Message = QStringLiteral("Нет студентов для текущего полугодия по запросу: ") +
                       utf8ToWide(query.Text());
        if (context.Database == universityDatabase(s)) {
            list.Stop = true;
            return list;
        }
        // Every half-year: the query again without one, as in the provision view.
        TCurriculumContext anyHalfYear = context;
        anyHalfYear.HalfYearCode.clear();
        anyHalfYear.ProvisionView = "1";
        if (!notes.contains(noHalfYear))
            notes.append(noHalfYear);
        query = TSearchQuery::FromServer(ComputeStudentQuery(anyHalfYear, 0, mfn, mfn));
        total = countStudents(search, context, query, found);
    }
    int listed = 0, hitCount = 0;
    const QString body = listStudents(s, search, query, listed, hitCount);
    list.Rich = body.startsWith(u'{');
    const QString place =
        context.BranchCode.empty() ? QStringLiteral("(осн) - ") : QStringLiteral("(филиал) - ");
    const QString ending = QStringLiteral("Всего ") + place + totalText(total, list);
    if (list.Rich) {
        QString head;
        for (const QString &note : notes)
            head += (head.isEmpty() ? QString() : QStringLiteral("\\par ")) + note;
        // The listed rich texts are one document each: the notes and the total
        // go into the first one's body and after the last one's.
        list.Text = QStringLiteral("{") + head.replace(QStringLiteral("<BR>"), QString()) +
                    QStringLiteral("\\par }") + body;
        if (hitCount > listed)
            list.Text += QStringLiteral("{\\par . . . . . . \\par }");
        list.Text += QStringLiteral("{\\b ") + ending + QStringLiteral("\\par \\b0 }");
    } else {
        QString head = QStringLiteral("<BR><b>") + notes[0];
        for (int i = 1; i < notes.size(); ++i)
            head += QStringLiteral("<TR><TD>") + notes[i];
        list.Text = head + QStringLiteral("</b>") + body;
        if (hitCount > listed)
            list.Text += QStringLiteral("<TR> . . . . . . </TR>");
        list.Text += QStringLiteral("<TR><TD><b>") + ending + QStringLiteral("</b></TD></TR>");
    }
    return list;
}
