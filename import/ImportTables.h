// The files the import keeps after a load: the names the dialog proposes and
// the entry of the import list.
#pragma once

#include "common/StringList.h"

#include <string>

// The base name of the source file (its file name up to the first "."), with
// "Import" appended when it equals the readers database's name (letter case
// ignored).
std::string ImportTableBaseName(const std::string &sourceFileName, const std::string &readersDb);

// Adds the pair (code, comment) to an import list's lines unless the code is
// there (among the code lines before a "*****" line, letter case ignored); a
// closing "*****" stays last. True when the lines changed.
bool AddToImportList(TStringList &lines, const std::string &code, const std::string &comment);
