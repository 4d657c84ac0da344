#include "ReportProvisionCalc.h"

#include "CalcKKO.h"
#include "KKOView.h"

#include "main/BooksState.h"

namespace {

// The report window's progress bar as the calculation moves it.
class ReportCalcProgress : public TKKOProgress {
public:
    explicit ReportCalcProgress(const TProvisionStoreRequest &request)
        : progress_(request.Progress) {}

    void PlaceProgress(bool) override {
        visible_ = true;
        SetProgress(0);
    }
    void SetProgress(int percent) override {
        if (progress_)
            progress_->SetPosition(percent);
    }
    bool ProgressVisible() const override { return visible_; }
    // The report run hides the bar itself once the table is built.
    void HideProgress() override { visible_ = false; }

private:
    TReportProgress *progress_;
    bool visible_ = false;
};

} // namespace

std::string TReportProvisionStore::StoreForReport(const TProvisionStoreRequest &request) {
    TProvisionState &provision = state_.Provision;
    const TWorkstationSettings &s = state_.Settings;
    // The calculation works on the shared record lists and the run's further
    // databases; the main window's own are given back afterwards.
    const TStringList records = provision.Records;
    const TStringList briefLines = provision.BriefLines;
    const TStringList runDatabases = provision.RunDatabases;

    // The hit list starts with the return code and the count.
    provision.Records.Clear();
    for (int i = 2; i < request.Hits.Count(); ++i) {
        const int mfn = request.Hits.Objects(i);
        provision.Records.AddObject(std::to_string(mfn), mfn);
    }
    // Store mode writes no brief lines; they only keep the records' indexes.
    provision.BriefLines = provision.Records;
    // The further databases are the ones the report run read for itself.
    provision.RunDatabases = request.SeveralDatabases ? state_.AdditionalDatabases : TStringList();

    TKKOEngine engine(state_);
    engine.Selection.Database = request.Database;
    engine.Today = Today();
    ReportCalcProgress progress(request);
    TStringList protocol;
    std::string halfYear;
    engine.CalcKKO({}, request.Query, request.SeveralDatabases, true, 693, 692, request.YearStamp,
                   true, s.Text(Key("DefaultModeSpec")), s.Text(Key("VidInKKO")),
                   s.Text(Key("FOInKKO")), s.Text(Key("SemInKKO")), s.Text(Key("SpecInKKO")),
                   s.Text(Key("NaprInKKO")), s.Text(Key("FakInKKO")), s.Text(Key("GrInKKO")),
                   state_.LiteratureType, "1", request.NoDataLines, &progress, protocol, false,
                   halfYear);

    provision.Records = records;
    provision.BriefLines = briefLines;
    provision.RunDatabases = runDatabases;
    return halfYear;
}
