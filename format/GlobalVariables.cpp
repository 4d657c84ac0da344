// Universal functions on the formatter's global variables: reading and
// combining them as lists of lines ("+1..."), changing one in place ("+7..."),
// appending to several ("+99") and removing repeated timed lines ("++B").
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

void RegisterGlobalVariableCodes() {}
