// The universal function of formats ("&uf", "&unifor") and its dispatcher.
//
// The first one to three characters of the evaluated argument are a code that
// chooses an operation; the rest is the operation's argument. The dispatcher
// cuts CR and LF from the argument's end, empties the shared output, upper-
// cases the code characters (code-page upper case) and looks the code up:
//   - "+" codes are two characters ("+D"); the families "++", "+1", "+3", "+7"
//     and "+9" are three ("+1A", "++B", "+99"). A bare "+1" or "+7" (nothing
//     after it) is its own two-character code; "+1U" is not "+1".
//   - "3" and "G" take their second character as written: "3x" codes are
//     looked up with it ("3T"), then the one-character code ("G" reads its
//     mode itself).
//   - every other code is its first character.
// A code that is not registered gives an empty output and 0.
//
// How a family adds its codes:
//   1. Write the family in its own .cpp in format/ (the library takes every
//      .cpp of the folder) with one handler per code:
//        void handleMine(TUniversalCall &call) { SetUniversalOutput(call.rest()); }
//   2. Give it a registration function that registers each code once, with
//      the case rule of its row when the row upper-cases the whole argument:
//        void RegisterMyUniversalCodes() {
//            RegisterUniversalCode("+3B", handleMine);
//            RegisterUniversalCode("S", handleS, TUniversalCase::Utf8Buf);
//        }
//   3. Declare it in the list of families at the end of this header and call
//      it from RegisterAllUniversalCodes() in UniversalCall.cpp.
// Codes that only the server runs are already registered by the dispatcher
// (RegisterServerOnlyCode): a family does not register them again. A server
// that runs formats with this formatter registers its own handlers for them
// (RegisterUniversalCode("D", ...)); a registration replaces the earlier one
// of the same code, whenever it is made. A handler that needs the server for
// some arguments only calls call.needServer().
// A conversion that fails (a number or date that cannot be read where the
// code needs one) calls FailUniversalFunction, which throws: the run ends
// with kFmtFunctionFailed and keeps the output made before the call.
#pragma once

#include "common/StringList.h"
#include "common/TextUtils.h"

#include <string>
#include <string_view>
#include <vector>

class TFormatRun;

// How the dispatcher upper-cases the whole argument before the handler runs.
enum class TUniversalCase {
    AsWritten, // only the code characters
    Ascii,     // a to z
    Utf8,      // UpperCaseUtf8 (Unicode; invalid bytes become U+FFFD)
    Utf8Buf,   // UpperCaseUtf8Buf (Unicode; invalid bytes kept)
};

// One call of the universal function, as a handler sees it.
struct TUniversalCall {
    TFormatRun &run;
    // The pass number of the repeat group being formatted, from 1; 0 outside one.
    int repeat = 0;
    // The whole argument, the code included, after the case rules.
    std::string argument;
    // How many characters of the argument are the code.
    std::size_t codeLength = 0;
    // 0, or kFmtNeedsServer when only the server can run the format.
    int result = 0;

    // The text after the code.
    std::string_view rest() const {
        return std::string_view(argument).substr(std::min(codeLength, argument.size()));
    }
    const TStringList &record() const;
    // The record to change (the run's own copy; see TFormatRun::editableRecord).
    TStringList &editableRecord();
    const std::string &database() const;
    // The run's second value list; null when the run has none.
    const std::vector<TValueList> *secondValues() const;
    // Ends the call with an empty output and hands the format to the server.
    void needServer();
};

using TUniversalHandler = void (*)(TUniversalCall &call);

void RegisterUniversalCode(const std::string &code, TUniversalHandler handler,
                           TUniversalCase rule = TUniversalCase::AsWritten);
void RegisterServerOnlyCode(const std::string &code);
// The handler registered for a code and its case rule; null for a code that
// is not registered or that only the server runs.
TUniversalHandler RegisteredUniversalHandler(const std::string &code, TUniversalCase &rule);

// The dispatcher: 0, or kFmtNeedsServer; the output is UniversalOutput().
// CallUniversalByName (UniversalCall.h) is the interpreter's entry.
int ExecUniversalFunction(TFormatRun &run, int repeat, std::string argument);
// The companion function "UMARCI"; always -1.
int ExecUmarciFunction(TFormatRun &run, int repeat, std::string argument);

// The shared output. Writing a text of length L (for append: L plus the present
// length) that is not below the capacity C, or with C negative, first grows C
// to L + C + 32000; the text is cut at C characters.
void SetUniversalOutput(std::string_view text);
void AppendUniversalOutput(std::string_view text);
const std::string &UniversalOutput();
// The capacity shared by the output and the evaluator's copies of results.
int UniversalCapacity();
void SetUniversalCapacity(int capacity);

[[noreturn]] void FailUniversalFunction(const std::string &what);

// A server text file of the database's own folder (path code 10) through the
// client file cache, in code page 1251; no lines when it cannot be read.
TStringList ReadDatabaseTextFile(const std::string &database, const std::string &name);

// The menu lookup of "K", "+O", "+1K" and "+1O": the argument is a menu name, a
// separator ("|", else "\", else "!") and a key (UTF-8). With "!" the codes are
// compared in code-page upper case, otherwise exactly. One match gives the text
// of the first entry whose code equals the key, all matches the texts of every
// such entry joined by CR; UTF-8, empty when nothing matches.
std::string LookupMenuEntries(const std::string &database, std::string_view argument,
                              bool allMatches);

// Characters: UTF-8 decoded into wide characters, cut and encoded back.
std::string MidChars(std::string_view utf8, long long skip, long long length);

// --- Families of codes (each in its own .cpp) ---
void RegisterTextUniversalCodes();   // text, menu, file and status codes
void RegisterPluginUniversalCodes(); // "+2", "+8"
void RegisterGlobalVariableCodes();  // "+1...", "+7...", "+99", "++B"
void RegisterRecordUniversalCodes(); // record, field and copy functions
// Identifiers, keys, numbering and "#"; the output-pass switches "!", ".",
// "[" and "+F"; dates, "G", "+3..." and "+9...".
void RegisterIdentifierUniversalCodes();
void RegisterOutputPassCodes();
void RegisterTextCodeUniversalCodes();
void RegisterAllUniversalCodes();
