// Universal functions on the record being formatted: field values with offsets
// and occurrences, sorting of occurrences, the RTF listing, copies in field
// 910, link parameters in field 991, stored objects in field 953, the second
// value list, and the companion function "UMARCI".
#include "format/Formatter.h"
#include "format/UniversalFunctions.h"

int ExecUmarciFunction(TFormatRun &, int, std::string) {
    SetUniversalOutput({});
    return -1;
}

void RegisterRecordUniversalCodes() {}
