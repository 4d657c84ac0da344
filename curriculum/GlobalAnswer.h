// Reading the answer to a global correction the curriculum editor sends
// itself (command "5"): one protocol line per record, the records changed
// counted, the protocol texts the server attached to the records collected.
#pragma once

#include "common/StringList.h"

#include <string>

// Returns the number of records changed. protocol (8-bit; may be null) gets
// message 740 and that number first, then a line per record: every record's
// with full, else with alternative only the records with an input, write,
// format-check, status, actualization or job error (and a line without an
// MFN, a job the server could not run); each with its MFN as object.
// followUps (may be null) gets the GBL_PROTOCOL texts without their first 13
// characters.
int ParseGlobalCorrectionAnswer(const TStringList &answer, TStringList *protocol,
                                TStringList *followUps, bool alternative, bool full);

// Whether the server refused a global correction: result is the request's
// (1 accepted), answer its lines, whose line 0 is then the number of records
// or a negative return code. why (8-bit) says so with the code: "отказ
// сервера (код N)", "запрос не выполнен (код N)" or that the answer could not
// be read; empty when the request went through.
bool GlobalCorrectionRefused(int result, const TStringList &answer, std::string &why);
