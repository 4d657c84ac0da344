// The menus named by the radio-choice lines of a loaded worksheet, read in one
// batch request and put in place of the names.
#pragma once

#include "common/StringList.h"

#include <string>

// The worksheet lines from index first on are blocks of ten entries; in every
// block whose input mode (entry 4) is 7, entry 5 names a menu file ("name" in
// the database's folder, "name\SYS" in the system folder) and becomes that
// file's whole text in wire-line form, or empty when the file is missing or
// empty. Files already in the client file cache are not requested again.
void ResolveFileRefLinesMy(const std::string &database, TStringList &lines, int first);
