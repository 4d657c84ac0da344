// Hand-over of the chosen records to the separate table/print program and to
// the global-correction program: both get the parameter ini named by [Main]
// KvornTabIni, written key by key into section [Main] (keys an earlier run
// wrote and this one does not stay as they were), and are started with its
// name without waiting. The ini lies owner-only in the user's private runtime
// folder, as the cataloguer's does (Handover.h).
#pragma once

#include <string>

class TBooksState;
class TIniFile;
struct TChosenRecords;

// The table/print and the global-correction program, in the start folder.
inline constexpr const char *kPrintProgram = "KvornTabKO_Plus";
inline constexpr const char *kGlobalCorrectionProgram = "KvornGBL_Plus";

// The connection and the login as the programs get them.
struct THandoverConnection {
    std::string ServerIP;
    std::string ServerPort;
    bool WebServer = false;
    std::string WebCgi;
    std::string ApplIdent;
    std::string UserName;
    std::string UserPassword;
    bool WaitNoModal = true;
};

// The connection of the request window with the login typed in the login window.
THandoverConnection CurrentConnection(const std::string &userName, const std::string &password);

// The keys of the print hand-over, in the programs' order; the e-mail address
// and the number of hits are asked from the server.
void WritePrintKeys(TIniFile &ini, const TBooksState &state, const TChosenRecords &chosen,
                    const std::string &caption, const THandoverConnection &connection);

// The keys of the global-correction hand-over up to Hits, and the records'
// keys written only once the correction goes ahead.
void WriteGlobalCorrectionHead(TIniFile &ini, const TBooksState &state,
                               const TChosenRecords &chosen, const THandoverConnection &connection);
void WriteRecordKeys(TIniFile &ini, const TChosenRecords &chosen);

// "Печать выходных форм": the chosen records of the current pane to the print
// program; caption is the link pane's title (empty for the other panes).
void RunPrintHandover(TBooksState &state, const TChosenRecords &chosen, const std::string &caption,
                      const THandoverConnection &connection);
// "Глобальная корректировка БД": refused for a read-only database; with
// nothing chosen the whole database is corrected only after the question.
// True when the program was started.
bool RunGlobalCorrectionHandover(TBooksState &state, const TChosenRecords &chosen,
                                 const THandoverConnection &connection);

// The current pane's database is written with a leading "-" in the database
// list: message 1021 was shown and the command must stop.
bool RefuseReadOnlyDatabase(const TBooksState &state);
