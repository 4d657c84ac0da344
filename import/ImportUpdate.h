// The update of existing records from an import grid: every row converted as
// for the load, the search key (field 991) and the search expression (field
// 993) added, and the record sent with the database's update job (command
// "J"), which finds the stored record and merges it on the server. Follow-up
// tasks the job asks for ("LINKCORR" protocol lines) are run afterwards as
// one global correction over the MFNs they name.
#pragma once

#include "common/ServerValues.h"
#include "common/StringList.h"
#include "import/FieldTable.h"
#include "import/ImportGrid.h"
#include "import/ImportLoad.h"

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class TWorkstationSettings;

// The update job, key worksheet and key menu of a database: those of the
// university or the readers database, empty for any other.
struct TUpdateFiles {
    std::string Job;
    std::string Worksheet;
    std::string Menu;
};
TUpdateFiles UpdateFilesFor(const std::string &database, const TWorkstationSettings &settings);

// The search formats of a key field (UTF-8, as the key dialog wrote it): the
// values of its subfields 1 to 6, in that order and upper-cased, are sought
// among the lines of the key menu (code page 1251) without regard to case; the
// line after the first matching line is a format. Empty when no value names
// one. Each format gives one term of the search expression; the terms are
// joined by " * ".
TStringList SearchFormatsOfKey(const std::string &keyField, const TStringList &menu);

// The search expression of a record: the first output lines of the formats
// (terms[i] is the line of formats[i]), the non-empty ones joined by " * ".
// Each line is checked by FormatQuery against what its format's own text
// writes: whole quoted terms, a "$" or "@" at a term's end only when the
// format writes one, and a line the format writes without quotes made one
// term by the builder. A line that holds more than the format writes (a value
// that ends its term, truncates it or adds another) or a line break gives the
// record no expression: false with the refusal in refused.
bool SearchExpression(const TStringList &formats, const std::vector<std::string> &terms,
                      std::string &expression, TServerValue &refused);

// The update job as sent inline: line 0 "0", the other lines in UTF-8 (the
// file's lines are code page 1251), "!" first, line breaks encoded.
std::string UpdateJobText(const TStringList &jobLines);

// What the update reaches on the server (the server, or a test's fake).
class TUpdateService {
public:
    virtual ~TUpdateService() = default;
    // Command "J": the job over the record (replaced by the corrected record
    // when the job ran). The request result and the answer lines.
    virtual int CorrectRecord(const std::string &job, TStringList &record, TStringList &answer) = 0;
    // Command "5": the job (sent as given) over the MFN list (count first).
    virtual int CorrectRecords(const std::string &job, const TStringList &mfns,
                               TStringList &answer) = 0;
    // A text file of the database's folder; empty when missing.
    virtual void ReadFile(const std::string &name, TStringList &lines) = 0;
    // The first output line of the format run over the record (UTF-8).
    virtual std::string FormatFirstLine(const TStringList &record, const std::string &format) = 0;
    // Command "G" over the record in memory in the update's database: its
    // output lines; false when the server did not format it.
    virtual bool FormatRecord(const std::string &format, const TStringList &record,
                              TStringList &lines) = 0;
    // Command "G" over the stored record of the update's database: its
    // output lines; false when the server did not format it.
    virtual bool FormatStoredRecord(const std::string &format, int mfn, TStringList &lines) = 0;
};

struct TUpdateOptions {
    TLoadOptions Load;        // record type, type tag, database (Check, Actualize unused)
    std::string KeyField;     // field 991, UTF-8; empty: none added
    TStringList SearchFormats; // SearchFormatsOfKey; empty: no field 993
    std::string JobText;      // UpdateJobText
    std::string JobName;      // for the trace file
    bool Trace = false;       // [Main] show_glob_task
};

struct TUpdateResult {
    QStringList Protocol; // the run's protocol
    TStringList Tasks;    // follow-up task texts (after "LINKCORR")
    TStringList Mfns;     // the follow-up MFNs, in order
    int Sent = 0;         // rows sent with "J"
    bool Stopped = false; // the progress asked to stop
};

// Per data row, percent done; false stops the run before the next row.
using TUpdateProgress = std::function<bool(int percent)>;

// Sends the rows (only the marked ones while any is marked), each cell's
// line breaks joined with a protocol line (JoinedCellLines), so that no part
// of a cell reaches the server as a field or a line of its own. A row whose
// converted record has one field or none is not sent, nor one whose search
// term is refused by SearchExpression (a protocol line says so); a row the
// server's job refuses gets a protocol line with the code and the run goes
// on. A request that fails (no answer) ends the run with a protocol line.
void SendUpdateRows(const TImportGrid &grid, const TFieldTable &table,
                    const TUpdateOptions &options, TUpdateService &service, TUpdateResult &result,
                    const TUpdateProgress &progress = {});

// Runs the last follow-up task's job ("TASK" + ".gbl" of the database's
// folder) over every MFN the tasks name, its protocol added to the run's. A
// task line whose parameters cannot be told apart (ParseTaskParams) names no
// MFN and no job; a protocol line says so.
// Nothing to do: true. The job file missing or empty: false with the message
// of the error box in error (also added to the protocol).
bool RunUpdateFollowUp(const TUpdateOptions &options, TUpdateService &service,
                       TUpdateResult &result, QString &error);

// The server's side of the update for a database.
class TServerUpdateService : public TUpdateService {
public:
    // searchDatabase: where the search format runs (the search pane's database).
    TServerUpdateService(std::string database, std::string searchDatabase)
        : database_(std::move(database)), searchDatabase_(std::move(searchDatabase)) {}
    int CorrectRecord(const std::string &job, TStringList &record, TStringList &answer) override;
    int CorrectRecords(const std::string &job, const TStringList &mfns,
                       TStringList &answer) override;
    void ReadFile(const std::string &name, TStringList &lines) override;
    std::string FormatFirstLine(const TStringList &record, const std::string &format) override;
    bool FormatRecord(const std::string &format, const TStringList &record,
                      TStringList &lines) override;
    bool FormatStoredRecord(const std::string &format, int mfn, TStringList &lines) override;

private:
    std::string database_;
    std::string searchDatabase_;
};
