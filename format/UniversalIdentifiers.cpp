// Registration of the identifier, key and numbering codes and of the codes
// that switch the output passes of a run.
#include "format/Formatter.h"
#include "format/QrCode.h"
#include "format/UfIdentifiers.h"
#include "format/UniversalFunctions.h"

namespace {

// Adapts a function of the text alone into a handler: the text after the code goes in, and its
// return value becomes the whole shared output.
template <std::string (*Code)(std::string_view)> void plain(TUniversalCall &call) {
    SetUniversalOutput(Code(call.rest()));
}

// The same adapter for functions that also need the run's database name, which is passed before
// the text.
template <std::string (*Code)(const std::string &, std::string_view)>
void withDatabase(TUniversalCall &call) {
    SetUniversalOutput(Code(call.database(), call.rest()));
}

// The switch codes write no output and do not read their argument; each only sets its flag on
// Formatter() and returns.
void setPunctuationFlag(TUniversalCall &) {
    Formatter().punctuationFlag = true;
}
void setMarkRemovalFlag(TUniversalCall &) {
    Formatter().markRemovalFlag = true;
}
void setRtfStripFlag(TUniversalCall &) {
    Formatter().rtfStripFlag = true;
}

} // namespace

// "S" is the only code here with a case rule: the whole argument is upper-cased with
// UpperCaseUtf8Buf (invalid bytes kept) before UfCounter sees it.
void RegisterIdentifierUniversalCodes() {
    RegisterUniversalCode("C", plain<UfCheckIsbnIssn>);
    RegisterUniversalCode("+C", plain<UfIncrementNumber>);
    RegisterUniversalCode("+X", withDatabase<UfNextDictionaryNumber>);
    RegisterUniversalCode("+K", withDatabase<UfAuthorSign>);
    RegisterUniversalCode("+L", withDatabase<UfCodePrefixes>);
    RegisterUniversalCode("B", plain<UfInterleavedKey>);
    RegisterUniversalCode(",", plain<UfInitials>);
    RegisterUniversalCode("H", plain<UfPackBrackets>);
    RegisterUniversalCode("+H", plain<UfPackWithCount>);
    RegisterUniversalCode("S", plain<UfCounter>, TUniversalCase::Utf8Buf);
    RegisterUniversalCode("T", plain<UfTransliterate>);
    RegisterUniversalCode("#", plain<MakeQrCodePicture>);
}

// "!" and "." share one handler, so either code sets the same punctuation flag.
void RegisterOutputPassCodes() {
    RegisterUniversalCode("!", setPunctuationFlag);
    RegisterUniversalCode(".", setPunctuationFlag);
    RegisterUniversalCode("[", setMarkRemovalFlag);
    RegisterUniversalCode("+F", setRtfStripFlag);
}
