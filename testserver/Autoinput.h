// The test server's autoinput step: what it adds to a record that is written
// with autoinput on (commands "D" always, "5" and "J" unless their request ends
// with the line "&"). Ours forms the code of a discipline record (920 "DISC")
// written without one in 3 ^0: the letter "Д" and the number after the
// highest such code in the index's "IDD=" terms, at least two digits
// ("Д07", "Д24", "Д100").
#pragma once

#include "common/StringList.h"

namespace kvts {

class InvertedFile;

// Fields with their tags as objects; true when the step changed them.
bool runAutoinput(const InvertedFile &index, TStringList &fields);

} // namespace kvts
