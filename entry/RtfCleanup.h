// The clean-up of a rich display's RTF. A record formatted as RTF by a server
// format is put into a rich edit as plain text; saving the edit as RTF escapes
// the text's braces and backslashes and wraps it in the edit's own document.
// The clean-up undoes that escaping, so that the text's RTF takes effect when
// the result is loaded back, and keeps only the inner document when the text
// was a whole RTF document itself.
#pragma once

#include <string>

// The RTF as the rich edit saved it, cleaned (the bytes of the stream):
// - "\{" and "\}" lose their backslash (it becomes CR, which RTF readers
//   ignore, so no offset moves); a doubled backslash becomes single, except
//   that "\\\\", "\\\{" and "\\\}" keep their last pair as an escape and three
//   backslashes before anything else are left alone;
// - when the result holds "{", CR and "\rtf1" (an escaped document inside), the
//   text between the first character and that "\rtf1" goes;
// - otherwise, with two colour tables, the first one is emptied.
std::string NormalizeRtfText(std::string rtf);
