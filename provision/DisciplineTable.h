// The book provision of the current half-year by discipline as an HTML page
// (UTF-8 with a byte-order mark): the disciplines a server-side format names
// for each selected textbook, with their titles without analogues, electronic
// textbooks, copies, students, copies per student and title, and the average
// stored provision coefficient.
#pragma once

#include "provision/HtmlFrame.h"

class TBooksState;

// Builds the page into args.OutputFile. No catalogue hit still gives a page
// with its header; a missing students format is reported and the page is
// written with the rows as far as they got.
THtmlTableResult BuildDisciplineProvisionTable(TBooksState &state, const THtmlTableArgs &args);
