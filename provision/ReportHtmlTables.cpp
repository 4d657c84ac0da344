#include "ReportHtmlTables.h"

#include "DisciplineTable.h"
#include "FacultyTable.h"
#include "ProgrammeTables.h"

#include "common/TextUtils.h"
#include "main/BooksState.h"

namespace {

// The report window's progress bar as the tables use it.
class HtmlProgressOfReport : public THtmlProgress {
public:
    explicit HtmlProgressOfReport(TReportProgress *progress) : progress_(progress) {}
    void Start() override {
        if (progress_)
            progress_->Start();
    }
    void SetPosition(int percent) override {
        if (progress_)
            progress_->SetPosition(percent);
    }
    void Finish() override {
        if (progress_)
            progress_->Finish();
    }
    void BringToFront() override {
        if (progress_)
            progress_->BringToFront();
    }

private:
    TReportProgress *progress_;
};

// The tables' arguments from the run's request; the progress is the caller's.
THtmlTableArgs htmlTableArgs(const TBooksState &state, const THtmlTableRequest &r,
                             THtmlProgress *progress) {
    THtmlTableArgs args;
    args.Database = r.Database;
    // The report's database first; the further catalogues when the
    // parameters ask for them (subfield "7").
    args.Databases.Append(r.Database);
    if (r.Number > 0)
        for (const auto &name : state.AdditionalDatabases)
            if (asciiUpperCase(name.text) != asciiUpperCase(r.Database))
                args.Databases.Append(name.text);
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
    args.Progress = progress;
    return args;
}

} // namespace

class TReportHtmlTables::Builder : public THtmlTableBuilder {
public:
    using Build_t = THtmlTableResult (*)(TBooksState &, const THtmlTableArgs &);
    Builder(TBooksState &state, Build_t build) : state_(state), build_(build) {}

    bool Build(const THtmlTableRequest &r) override {
        HtmlProgressOfReport progress(r.Progress);
        return build_(state_, htmlTableArgs(state_, r, &progress)).Written;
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
        HtmlProgressOfReport progress(r.Progress);
        const TSpecTableOptions options = SpecTableOptionsFor(state_.Settings, r.Mode);
        return BuildSpecProvisionTable(state_, htmlTableArgs(state_, r, &progress), options, menu_)
            .Written;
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
