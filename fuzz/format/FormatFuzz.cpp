// Arbitrary format texts over a fixed record: through the entry point (with
// preparation, includes and a hand-over to a fake server) and straight into
// the interpreter. Any crash, hang or unbounded allocation is a finding.
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "format/Formatter.h"
#include "format/MachineCodes.h"
#include "format/UniversalFunctions.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {

TStringList fixtureRecord() {
    TStringList r;
    InitNewRecord(r);
    SetRecordMfn(r, 12);
    AddField(r, 10, 0, "first");
    AddField(r, 10, 0, "second");
    AddField(r, 200, 0, "^aTitle^eSub");
    AddField(r, 700, 0, "^aИванов^bИ.И.");
    AddField(r, 20, 0, "12.5");
    AddField(r, 21, 0, "<Der=The> Kunst");
    AddField(r, 30, 0, "1, 2.5; -1e3");
    return r;
}

class FuzzServer : public FormatServer {
public:
    int formatOnServer(const std::string &, const std::string &, const TStringList &,
                       const TStringList *, TStringList &answer) override {
        answer.SetText("0\nfrom server");
        return 1;
    }
};

class FuzzFiles : public FormatFileSource {
public:
    TStringList readFormatFile(const std::string &, const std::string &name) override {
        TStringList lines;
        if (name == "self.pft")
            lines.SetText("'s'\x1Cself\x1D");
        else if (name == "a.pft")
            lines.SetText("V10+|, |/* comment\n\x1C"
                          "b\x1D");
        else if (name == "b.pft")
            lines.SetText("!MHL,V200");
        return lines;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_format";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static FuzzServer server;
    static FuzzFiles files;
    static const TStringList record = fixtureRecord();
    // Codes that act on the machine hand the format over instead: a fuzzer
    // must not act on the names in its inputs.
    static const bool contained = [] {
        for (const std::string &code : MachineTouchingCodes())
            RegisterServerOnlyCode(code);
        return true;
    }();
    (void)contained;

    ResetFormatter();
    Formatter().server = &server;
    Formatter().files = &files;
    Formatter().globalVariables.Append("");
    Formatter().globalVariables.Append("g1\ng2");
    RebuildGlobalVariables();

    const std::string text(reinterpret_cast<const char *>(data), size);
    TStringList lines;
    FormatRecordLocal(record, "IBIS", text, lines);

    TFormatRun run(record, "IBIS", text);
    run.Run();
    return 0;
}
