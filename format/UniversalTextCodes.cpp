// Registration of the date, substring, encoding and "+9" text and file codes.
#include "format/UfTextCodes.h"
#include "format/UniversalFunctions.h"

namespace {

// "3" alone is today; "3" with a second character no date code has gives nothing.
void handleToday(TUniversalCall &call) {
    // A "3x" call whose x has no date code falls back to "3" with rest "x", which is not empty, so
    // nothing is written.
    if (call.rest().empty())
        SetUniversalOutput(UfDateCode({}));
}

void handleDate(TUniversalCall &call) {
    // Only the leading "3" is dropped, so the date code comes along with its text: "3Bxyz" passes
    // "Bxyz".
    SetUniversalOutput(UfDateCode(std::string_view(call.argument).substr(1)));
}

void handleSubstring(TUniversalCall &call) {
    SetUniversalOutput(UfSubstring(call.rest()));
}

void handleEncoding(TUniversalCall &call) {
    // Index 2 is the third character of the three-character "+3" code, the choice of encoding
    // operation.
    SetUniversalOutput(UfEncodingCode(call.argument[2], call.rest()));
}

void handleTextFile(TUniversalCall &call) {
    const TUfTextContext context{&call.record(), call.database(), call.repeat};
    // The record, database and repeat pass go to UfTextFileCode in one context; index 2 is again
    // the third code character.
    SetUniversalOutput(UfTextFileCode(call.argument[2], call.rest(), context));
}

} // namespace

void RegisterTextCodeUniversalCodes() {
    RegisterUniversalCode("3", handleToday);
    for (const char *code :
         {"30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "3B", "3C", "3J", "3M"})
        RegisterUniversalCode(code, handleDate);
    RegisterUniversalCode("G", handleSubstring);
    for (const char *code : {"+3+", "+3D", "+3E", "+3H", "+3T"})
        RegisterUniversalCode(code, handleEncoding);
    for (const char *code :
         {"+9 ", "+90", "+91", "+92", "+93", "+94", "+95", "+96", "+97", "+98", "+9C",
          "+9F", "+9G", "+9H", "+9I", "+9K", "+9R", "+9S", "+9T", "+9V", "+9X", "+9Z"})
        RegisterUniversalCode(code, handleTextFile);
}
