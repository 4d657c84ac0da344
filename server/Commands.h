// The command builders: one function per server command (some commands have
// several forms). Each passes the request gate, sends the command's parameter
// lines through the request window and shapes the answer for its callers; they
// are the only way the rest of the workstation reaches the server.
//
// Results: 1 accepted, 2 error, 7 another request running (nothing sent, the
// answer list untouched). After an accepted answer, line 0 of the answer list is
// the command's return code. Texts are sent as the 8-bit bytes the caller gives.
// Search expressions, sequential conditions and dictionary terms come only as
// the types of common/SearchQuery.h; one that holds a refused value is not sent.
#pragma once

#include "common/SearchQuery.h"
#include "common/StringList.h"

#include <string>
#include <vector>

// Login and connection.
int RequestRegister(const std::string &userName, const std::string &password,
                    const std::string &workstationCode, TStringList &answer);
int RequestUnregister(const std::string &userName, TStringList &answer);
int RequestNoOperation(TStringList &answer);
// The lines of changed settings: section names in brackets, then key=value lines.
int RequestSaveUserIni(const TStringList &lines, TStringList &answer);

// Database and record commands.
int RequestMaxMfn(const std::string &database, TStringList &answer);
int RequestReadRecord(const std::string &database, int mfn, bool lock, TStringList &record);
int RequestWriteRecord(const std::string &database, bool lock, bool actualize, TStringList &record,
                       TStringList &answer);
int RequestCorrectRecord(const std::string &database, bool flag, const std::string &program,
                         TStringList &record, bool firstOption, bool secondOption,
                         TStringList &answer);

// Formatting ("G").
int RequestFormatRecord(const std::string &database, int mfn, const std::string &format,
                        TStringList &answer);
// mfns: line 0 the number of MFNs (or "0" for a range given by lines 1 and 2).
int RequestFormatRecords(const std::string &database, const TStringList &mfns,
                         const std::string &format, TStringList &answer);
int RequestFormatVirtualRecord(const std::string &database, const std::string &format,
                               const TStringList &record, TStringList &answer);
int RequestFormatRecordPair(const std::string &database, const std::string &format,
                            const TStringList &first, const TStringList &second,
                            TStringList &answer);

// Dictionary, postings and search.
int RequestTerms(const std::string &database, const TDictionaryTerm &startTerm, int count,
                 TStringList &answer);
int RequestTermsFormatted(const std::string &database, const TDictionaryTerm &startTerm, int count,
                          const std::string &format, TStringList &answer);
int RequestTermsBack(const std::string &database, const TDictionaryTerm &startTerm, int count,
                     TStringList &answer);
int RequestTermsBackFormatted(const std::string &database, const TDictionaryTerm &startTerm,
                              int count, const std::string &format, TStringList &answer);
int RequestPostings(const std::string &database, const TDictionaryTerm &term, int count, int first,
                    TStringList &answer);
// Keeps "MFN#tag#occurrence#position" in the answer and the formatted rest of
// each line in texts, with the MFN as object.
int RequestPostingsFull(const std::string &database, const TDictionaryTerm &term, int count,
                        int first, const std::string &format, TStringList &texts,
                        TStringList &answer);
int RequestPostingsForTerms(const std::string &database, const std::vector<TDictionaryTerm> &terms,
                            TStringList &answer);
// The code a failed request is named by: the answer's first line (the
// server's code), or else the request's result.
std::string ServerAnswerCode(int result, const TStringList &answer);

int RequestSearch(const std::string &database, const TSearchQuery &expression, int count, int first,
                  const std::string &format, TStringList &answer);
int RequestSearchEx(const std::string &database, const TSearchQuery &expression, int count,
                    int first, const std::string &format, int minMfn, int maxMfn,
                    const TSequentialCondition &sequential, TStringList &answer);

// Server files ("L" and "!"); the cached readers of ServerFiles.h use them.
int RequestReadTextFile(const std::string &pathCode, const std::string &database,
                        const std::string &name, TStringList &answer);
int RequestReadTextFiles(const TStringList &references, TStringList &answer);
// The file's bytes come as the answer's binary part.
int RequestReadBinaryFile(const std::string &pathCode, const std::string &database,
                          const std::string &name, std::string &bytes, TStringList &answer);
int RequestReadBinaryFileEx(const std::string &pathCode, const std::string &secondPathCode,
                            const std::string &database, const std::string &name,
                            std::string &bytes, TStringList &answer);
int RequestListFiles(const std::string &pathCode, const std::string &database,
                     const std::string &mask, TStringList &answer);
// 0 and nothing sent when there are no masks or the folder holds a ".".
int RequestListFilesEx(const std::string &pathCode, const std::string &folder,
                       const std::string &database, const TStringList *masks, TStringList &answer);

// Batch commands. mfns: line 0 the number of MFNs (or "0" for a range), then the MFNs.
int RequestGlobalCorrection(const std::string &database, bool actualize, const std::string &program,
                            const TSearchQuery &query, int number1, int number2,
                            const std::string &text, const TStringList &mfns, bool firstOption,
                            bool secondOption, TStringList &answer);
int RequestTableOutput(const std::string &database, const std::string &table,
                       const std::string &titleLines, const std::string &text,
                       const TSearchQuery &query, int number1, int number2,
                       const std::string &text2, const TStringList &mfns, TStringList &answer);
