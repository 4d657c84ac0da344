// Deleting curriculum data with global corrections on the server: a
// faculty's records, the marked semesters, the marked specialities or one
// discipline of a speciality. Catalogue and readers records that refer to
// the data are not touched.
#pragma once

#include "curriculum/CurriculumChanges.h"

#include <functional>
#include <string>
#include <vector>

class TBooksState;
struct TDiscRec;
struct TFakRec;
struct TSpecRec;
struct TVuzSem;

struct TDeletionContext : TChangeContext {
    // [Main] MaxSizeLog: most lines the protocol takes.
    int MaxSizeLog = 10000;
    std::string TaskDel83 = "DEL83.gbl";
    std::string TaskDelSpec = "DelSpecUPL.gbl";
    std::string TaskDelDisc = "vDEL83.gbl";
    int MaxPortionGlob = 10;
    // [Main] show_glob_task: the discipline job is also written to the work
    // folder, so that the job the server got can be read.
    bool ShowGlobTask = false;
    // The batch windows' last protocol choice: the specialities' job collects
    // no lines when it is "no protocol".
    int ProtocolMode = 0;
    // Told once the question was answered Yes, before the first request: the
    // window shows its wait cursor from there on, not while it asks.
    std::function<void()> Confirmed;
};

// The protocol of a deletion (8-bit), cut at the limit with one line that says so.
class TDeletionProtocol {
public:
    explicit TDeletionProtocol(int maxLines) : max_(maxLines) {}
    void Add(const std::string &line);
    TStringList Lines;
    // The first request the server refused (8-bit: what it was for and the
    // server's code); empty while every request went through. A refusal ends
    // the deletion: nothing after it is sent.
    std::string Refusal;

private:
    int max_;
};

// A job file made ready for a key: its parameter entries removed (first line
// "0") and the statement that writes the key, a literal built by JobLiteral
// (8-bit), into field 991 inserted after the first line. A refused key gives
// no job.
TStringList PrepareNamedJob(const TStringList &file, const TServerValue &key);
// The job's lines as one text with its line breaks encoded, sent without prefix.
std::string CurriculumJobText(const TStringList &lines);

// Each returns false when the question was answered No (or a job file is
// missing) and nothing was sent; operation is the log entry's text. A request
// the server refused puts its line into the protocol and its Refusal, and
// ends the deletion there. A missing job file of the specialities or of the
// discipline is their Refusal too, after the protocol's first line.
bool DeleteFaculty(const TDeletionContext &ctx, const TFakRec &fak, const std::string &form,
                   const std::string &nodeText, TDeletionProtocol &protocol,
                   std::string &operation);
bool DeleteSemesters(const TDeletionContext &ctx, const std::vector<TVuzSem> &semesters,
                     const std::string &form, TDeletionProtocol &protocol, std::string &operation);
bool DeleteSpecialities(const TDeletionContext &ctx, TBooksState &state,
                        const std::vector<TSpecRec> &specialities, const std::string &form,
                        TDeletionProtocol &protocol, std::string &operation);
bool DeleteDiscipline(const TDeletionContext &ctx, const TDiscRec &disc, const std::string &form,
                      TDeletionProtocol &protocol, std::string &operation);
