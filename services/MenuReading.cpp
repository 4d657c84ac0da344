/*
 * Joins the server file cache to the menu parsers. Reading turns the file's lines into pairs, a
 * name spec is first resolved to a path code, database and name, and storing writes the lines and
 * then refreshes them from the cache.
 */
#include "services/MenuReading.h"

#include "common/Codecs.h"
#include "server/ServerFiles.h"

int ReadMenuFile(const std::string &pathCode, const std::string &database, const std::string &name,
                 TStringList &pairs, TMenuEnd end) {
    TStringList lines;
    const int result = GetServerTextFile(pathCode, database, name, lines);
    pairs = MenuPairs(lines, end);
    return result;
}

int ReadMenuFileByName(const std::string &database, const std::string &nameSpec, TStringList &pairs,
                       TMenuEnd end) {
    const TMenuFileReference file = MenuFileReference(database, nameSpec);
    return ReadMenuFile(file.pathCode, file.database, file.name, pairs, end);
}

int StoreMenuFile(const std::string &pathCode, const std::string &database, const std::string &name,
                  TStringList &lines, TStringList &answer) {
    const int result = PutServerTextFile(pathCode, database, name, lines, answer);
    // The lines are read back only when ServerFileWritten accepts the result; otherwise they stay
    // as the caller gave them.
    if (ServerFileWritten(result, answer))
        GetServerTextFile(pathCode, database, name, lines);
    return result;
}
