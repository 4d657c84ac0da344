// Menu files read and written through the client file cache (the formats of
// common/MenuFiles.h). A menu is fetched and stored whole, its bytes unchanged.
#pragma once

#include "common/MenuFiles.h"
#include "common/StringList.h"

#include <string>

// The menu's pairs as the reader given cuts them; no pairs when the file is
// missing or empty. Returns GetServerTextFile's result.
int ReadMenuFile(const std::string &pathCode, const std::string &database, const std::string &name,
                 TStringList &pairs, TMenuEnd end = TMenuEnd::EndLine);
// The same for a menu named by a worksheet or picker parameter: a name followed
// by "\SYS" lies in the system folder, any other in the database's folder.
int ReadMenuFileByName(const std::string &database, const std::string &nameSpec, TStringList &pairs,
                       TMenuEnd end = TMenuEnd::EndLine);
// Stores the lines as the whole file and reads it back into them, so that the
// caller's copy is what later readers see. Returns the write's result (1 when
// accepted, the answer's line 0 then the server's code).
int StoreMenuFile(const std::string &pathCode, const std::string &database, const std::string &name,
                  TStringList &lines, TStringList &answer);
