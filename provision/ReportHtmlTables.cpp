#include "ReportHtmlTables.h"

#include "DisciplineTable.h"
#include "FacultyTable.h"
#include "ProgrammeTables.h"

#include "common/TextUtils.h"
#include "main/BooksState.h"

namespace {

// The tables' arguments from the run's request.
THtmlTableArgs htmlTableArgs(const TBooksState &state, const THtmlTableRequest &r) {
    THtmlTableArgs args;
    args.Database = r.Database;
    // The report's database first; the further catalogues when the
    // parameters ask for them (subfield "7"), each once: the main window's
    // list starts with the link database, which the user may also have ticked.
    args.Databases.Append(r.Database);
    if (r.Number > 0)
        for (const auto &name : state.AdditionalDatabases) {
            bool listed = false;
            for (const auto &taken : args.Databases)
                listed = listed || asciiUpperCase(taken.text) == asciiUpperCase(name.text);
            if (!listed)
                args.Databases.Append(name.text);
        }
    args.SearchExpression = r.SearchExpression;
    args.SelectionQuery = r.SelectionQuery;
    args.ContingentQuery = r.ContingentQuery;
    args.DisciplineQuery = r.DisciplineQuery;
    args.SlotString = r.SlotString;
    args.Parameters = r.Parameters;
    args.Title = r.Title;
    args.DatabaseMode = r.Number;
    args.HalfYear = state.HalfYearCode;
    args.OutputFile = r.OutputFile;
    args.StopFlag = r.StopFlag;
    args.Progress = r.Progress;
    return args;
}

// Whether the page was written; its notes go to the request's list.
bool taken(const THtmlTableResult &result, const THtmlTableRequest &r) {
    if (r.Notes)
        r.Notes->AddStrings(result.Notes);
    return result.Written;
}

} // namespace

class TReportHtmlTables::Builder : public THtmlTableBuilder {
public:
    using Build_t = THtmlTableResult (*)(TBooksState &, const THtmlTableArgs &);
    Builder(TBooksState &state, Build_t build) : state_(state), build_(build) {}

    bool Build(const THtmlTableRequest &r) override {
        return taken(build_(state_, htmlTableArgs(state_, r)), r);
    }

private:
    TBooksState &state_;
    Build_t build_;
};

// The speciality table and the licensing sections: the request's mode picks
// the page, its options follow the settings as the run read them.
class TReportHtmlTables::SpecialityBuilder : public THtmlTableBuilder {
public:
    SpecialityBuilder(TBooksState &state, TStringList &menu) : state_(state), menu_(menu) {}

    bool Build(const THtmlTableRequest &r) override {
        const TSpecTableOptions options = SpecTableOptionsFor(state_.Settings, r.Mode);
        return taken(BuildSpecProvisionTable(state_, htmlTableArgs(state_, r), options, menu_), r);
    }

private:
    TBooksState &state_;
    TStringList &menu_;
};

TReportHtmlTables::TReportHtmlTables(TBooksState &state)
    : discipline_(std::make_unique<Builder>(state, &BuildDisciplineProvisionTable)),
      faculty_(std::make_unique<Builder>(state, &BuildFacultyProvisionTable)),
      speciality_(std::make_unique<SpecialityBuilder>(state, specialityMenu_)) {}

TReportHtmlTables::~TReportHtmlTables() = default;

void TReportHtmlTables::Fill(TReportEngines &engines) {
    engines.DisciplineTable = discipline_.get();
    engines.FacultyTable = faculty_.get();
    engines.SpecialityTables = speciality_.get();
}
