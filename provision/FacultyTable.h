// The book provision of the current half-year by faculty as an HTML page in
// code page 1251 without a byte-order mark: for each faculty the selected
// textbooks assign (and, on request, each catalogue database) the titles that
// pass the provision filter, their copies, the faculty's students, copies per
// student and title, and the average stored provision coefficient.
#pragma once

#include "provision/HtmlFrame.h"

class TBooksState;

// Builds the page into args.OutputFile (database mode 0, 1 or 2 in
// args.DatabaseMode). No hit, no faculty code or a missing filter format:
// no page (the last with a warning).
THtmlTableResult BuildFacultyProvisionTable(TBooksState &state, const THtmlTableArgs &args);
