// Reformatting the records of a database by a correspondence worksheet,
// without widgets: the worksheet rows turned into a correspondence list, the
// warning for source tags no row takes, the conversion of an MFN range in
// place (read, convert, check, write) through a TReformatStore, the import
// field selection table the run leaves behind, and the typed values kept for
// the next run.
#pragma once

#include "common/ServerValues.h"
#include "common/StringList.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// One row of the correspondence worksheet's grid: the target field's tag
// (worksheet line entry 0), its prefix (entry 6), its input mode (entry 4)
// and the value the user typed or picked (8-bit).
struct TReformatRow {
    std::string TargetTag;
    std::string Prefix;
    int Mode = 0;
    std::string Value;
};

// The correspondence lines ("tag 0 format") the rows give, one per target
// tag in the order the tags first appear. A row with a mode above 0 holds a
// constant: the constants of a tag form one quoted literal. Any other row
// names a source field by its tag ("v" + tag + ",") inside the tag's repeated
// group "(...,/)", or, when its value is no tag, a quoted literal there. Rows
// with an empty value are skipped. The number of every value is taken out of
// sourceTags, which is left holding the tags no row takes.
TStringList ReformatCorrespondenceLines(const std::vector<TReformatRow> &rows,
                                        std::set<int> &sourceTags);

// A value or prefix that would stand inside a literal and cannot (JobLiteral
// refuses it: an apostrophe would end the literal early, a line break split
// the table's line): false with the row's target tag in tag and the refusal
// in refused. Nothing may be converted with such a row.
bool QuotableRows(const std::vector<TReformatRow> &rows, std::string &tag, TServerValue &refused);

// The question asked before a run when sourceTags is not empty: the data of
// those fields would be lost in the range.
std::string LostFieldsQuestion(int first, int last, const std::set<int> &sourceTags);

// The field tags of a record in the form "&unifor('+0')" gives it (an answer
// line: the return code, "MFN#status", "0#version", then "tag#text" lines),
// added to tags.
void CollectSourceTags(const std::string &answerText, std::set<int> &tags);

// The correspondence list checked over a source record before anything is
// written: false with the tag and the formatter's code in error for the first
// format that does not run (a quote in a typed value breaks its literal).
bool CheckCorrespondenceFormats(const TStringList &correspondence, const TStringList &source,
                                const std::string &database, std::string &error);

// Where the run reads, checks and writes records (the server, or a test's fake).
class TReformatStore {
public:
    virtual ~TReformatStore() = default;
    // Reads record mfn without a lock; a logically deleted record is read
    // too, its status keeping it deleted. False with the server's code (or
    // the request's result) in code when it cannot be read.
    virtual bool Read(int mfn, TStringList &record, std::string &code) = 0;
    // The format-logic check's output lines over the record; false with the
    // reason in error when the check exists but cannot run.
    virtual bool Check(const TStringList &record, TStringList &output, std::string &error) = 0;
    // Writes the record back without a lock. False with the server's code in
    // code; the server then keeps the record as it was.
    virtual bool Write(TStringList &record, std::string &code) = 0;
};

// The server's: records read and written with "C" and "D" without a lock,
// the check format (name + ".pft" of the database's folder) read once and run
// on the client.
class TServerReformatStore : public TReformatStore {
public:
    TServerReformatStore(std::string database, std::string checkFormat, bool actualize);
    bool Read(int mfn, TStringList &record, std::string &code) override;
    bool Check(const TStringList &record, TStringList &output, std::string &error) override;
    bool Write(TStringList &record, std::string &code) override;

private:
    std::string database_;
    std::string checkFormat_;
    bool actualize_;
    bool checkRead_ = false;
    TStringList checkLines_;
};

struct TReformatResult {
    int Written = 0;   // records converted and written
    int Unread = 0;    // records skipped because their read failed
    int Unwritten = 0; // records whose write the server refused
    int Deleted = 0;   // records written marked as logically deleted by the check
    bool Stopped = false;
    int LastDone = 0;     // the last MFN looked at
    TStringList Protocol; // one line per record not converted as asked (code page 1251)
};

// Called before each record with the percentage done; false stops the run
// before that record.
using TReformatProgress = std::function<bool(int percent)>;

// Converts every record of the range in place: read, converted by the
// correspondence list when it has entries (the record keeps its MFN, status,
// version and GUID, its fields replaced by the converted ones), checked
// (any output line beginning with "1" marks it logically deleted) and
// written. A record that cannot be read is skipped; each failure gets a
// protocol line with the server's code.
TReformatResult ReformatRecords(int first, int last, const TStringList &correspondence,
                                const std::string &database, TReformatStore &store,
                                const TReformatProgress &progress = {});

// The closing message's summary of a run (code page 1251).
std::string ReformatSummary(const TReformatResult &result);

// The import field selection table kept after a run: "I" + database + ".fst",
// an entry with a target tag above 0 as "tag 0 format", any other as its
// format alone.
std::string ReformatTableName(const std::string &database);
TStringList ReformatTableLines(const TStringList &correspondence);

// The values of the last run put into the worksheet's default entries: line
// k of kept becomes entry 8 of the first page's worksheet line k, as far as
// both reach. The worksheet list is laid out as the pane keeps it.
void ApplyKeptValues(TStringList &worksheetLines, const TStringList &kept);
