// The provision table by speciality or direction and the licensing sections
// 1, 1.1, 2 and 4: one builder over the data of ProgrammeData.h.
#pragma once

#include "provision/ProgrammeData.h"

// Builds the page of the options' mode into args.OutputFile. specialityMenu is
// the report window's speciality menu (read once, kept by the window).
THtmlTableResult BuildSpecProvisionTable(TBooksState &state, const THtmlTableArgs &args,
                                         const TSpecTableOptions &options,
                                         TStringList &specialityMenu);

// The name cell text of a discipline: its name in the university database
// followed by the identifier in brackets, or the identifier alone.
std::string SpecDisciplineName(const TWorkstationSettings &settings, const std::string &identifier);
