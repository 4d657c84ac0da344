/*
 * Derives the names and list entries the import keeps after a load; path, extension and letter
 * case are handled here, so callers pass names as they come.
 */
#include "import/ImportTables.h"

#include "common/Codecs.h"

std::string ImportTableBaseName(const std::string &sourceFileName, const std::string &readersDb) {
    std::string name = sourceFileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The first dot, not the last, ends the name: "C:\in\books.old.csv" gives "books".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.erase(dot);
    // Names are upper-cased in code page 1251 to compare them, so "rdr.txt" against readers
    // database "RDR" gives "rdrImport".
    if (cp1251UpperCase(name) == cp1251UpperCase(readersDb))
        name += "Import";
    return name;
}

bool AddToImportList(TStringList &lines, const std::string &code, const std::string &comment) {
    const std::string key = cp1251UpperCase(code);
    // Codes sit at even indexes and comments at odd ones. The scan stops at a "*****" code line,
    // so codes after it are not checked.
    for (int i = 0; i < lines.Count(); i += 2) {
        if (lines[i] == "*****")
            break;
        if (cp1251UpperCase(lines[i]) == key)
            return false;
    }
    // Only a "*****" that is the last line is moved; the new pair is placed before it.
    const bool closed = lines.Count() > 0 && lines[lines.Count() - 1] == "*****";
    if (closed)
        lines.Delete(lines.Count() - 1);
    lines.Add(code);
    lines.Add(comment);
    if (closed)
        lines.Add("*****");
    return true;
}
