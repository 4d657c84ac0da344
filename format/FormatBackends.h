// The formatter's connections to the server: hand-overs through the command
// builders ("G" with "-2" or "-3") and format files through the client file
// cache (path code 10, the database's own folder).
#pragma once

#include "format/FormatRunner.h"

class TServerFormatBackend : public FormatServer, public FormatFileSource {
public:
    int formatOnServer(const std::string &database, const std::string &format,
                       const TStringList &record, const TStringList *secondRecord,
                       TStringList &answer) override;
    TStringList readFormatFile(const std::string &database, const std::string &fileName) override;
};

// Makes every format run of the program use the server; called once at start-up.
void UseServerForFormats();
