// Reading the answer to a global correction the curriculum editor sends
// itself (command "5"): one protocol line per record, the records changed
// counted, the protocol texts the server attached to the records collected.
#pragma once

#include "common/StringList.h"

// Returns the number of records changed. protocol (8-bit; may be null) gets
// message 740 and that number first, then a line per record: every record's
// with full, else with alternative only the records with an input, write,
// format-check, status or actualization problem; each with its MFN as object.
// followUps (may be null) gets the GBL_PROTOCOL texts without their first 13
// characters.
int ParseGlobalCorrectionAnswer(const TStringList &answer, TStringList *protocol,
                                TStringList *followUps, bool alternative, bool full);
