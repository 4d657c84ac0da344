// The value pickers the personal settings window and the filter mask use: the
// workstation's entry forms, set by the program at start-up (null until then,
// and in a program without them: the tool buttons stay hidden).
#pragma once

#include "provision/ReportEngines.h"

extern TReportValuePickers *ValuePickers;
