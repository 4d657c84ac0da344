/*
 * One server-backed object serves as both the formatter's hand-over to the server and its source
 * of format files; formatOnServer uses the record-pair request only when a second record is given.
 */
#include "format/FormatBackends.h"

#include "format/Formatter.h"
#include "server/Commands.h"
#include "server/ServerFiles.h"

int TServerFormatBackend::formatOnServer(const std::string &database, const std::string &format,
                                         const TStringList &record, const TStringList *secondRecord,
                                         TStringList &answer) {
    if (secondRecord == nullptr)
        return RequestFormatVirtualRecord(database, format, record, answer);
    return RequestFormatRecordPair(database, format, record, *secondRecord, answer);
}

TStringList TServerFormatBackend::readFormatFile(const std::string &database,
                                                 const std::string &fileName) {
    TStringList lines;
    // A file the server could not give reads as an empty format.
    if (GetServerTextFile("10", database, fileName, lines) != 1)
        lines.Clear();
    return lines;
}

void UseServerForFormats() {
    // Static, so the two pointers stay valid for the rest of the program.
    static TServerFormatBackend backend;
    Formatter().server = &backend;
    Formatter().files = &backend;
}
