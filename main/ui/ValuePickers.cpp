#include "ValuePickers.h"

// The program-wide picker set, null until start-up assigns it.
TReportValuePickers *ValuePickers = nullptr;
