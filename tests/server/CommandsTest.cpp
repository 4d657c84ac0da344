// The command builders against a scripted peer: the exact parameter bytes of
// every builder, and the answer shaping of each builder that shapes.
#include "server/Commands.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "common/ServerValues.h"
#include "server/WaitForm.h"
#include "tests/server/WaitFormFixture.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The request window of a test, pointed at a peer.
class BuilderTest : public PeerWaitFormTest {
protected:
    // Every test starts with the request window's password at "secret", so a test can check
    // whether a builder left it unchanged.
    void SetUp() override {
        PeerWaitFormTest::SetUp();
        WaitForm->Password = "secret";
    }

    // The parameter bytes of the last request: the body after the command line
    // and the nine header lines.
    std::string lastParameters() const {
        // This takes a copy of the requests. With none sent it returns a marker text, so a failing
        // comparison prints a readable value instead of calling last() on an empty list.
        const QList<PeerRequest> requests = peer_.requests();
        if (requests.isEmpty())
            return "<nothing sent>";
        const QByteArray &body = requests.last().body;
        qsizetype at = 0;
        // The loop moves past ten line ends: the command line's and those of the nine header
        // lines. After the tenth '\n', at points at the first parameter byte. If a line end is
        // missing, indexOf gives -1, the loop stops and "<short>" is returned.
        for (int i = 0; i < 10 && at >= 0; ++i) {
            at = body.indexOf('\n', at);
            if (at >= 0)
                ++at;
        }
        return at < 0 ? std::string("<short>") : body.mid(at).toStdString();
    }

    // The next answer: return code and data lines.
    void answer(const QList<QByteArray> &lines, const QByteArray &binary = {}) {
        // This queues one reply for the next request. The reply is built when the request arrives,
        // from that request's client id and query number, so the answer matches whatever numbers
        // the builder sent.
        peer_.push([lines, binary](const PeerRequest &r) {
            PeerReply reply;
            reply.bytes = protocolAnswer(r.clientId(), r.queryNumber(), lines, true, binary);
            return reply;
        });
    }
};

// The lines keep the given order, which the expected parameter bytes depend on.
TStringList listOf(std::initializer_list<const char *> lines) {
    TStringList list;
    for (const char *line : lines)
        list.Append(line);
    return list;
}

TStringList sampleRecord() {
    TStringList record;
    InitNewRecord(record);
    record.Put(3, "{00000000-0000-0000-0000-000000000001}");
    SetRecordMfn(record, 7);
    AddField(record, 200, 0, "^AКнига");
    return record;
}

} // namespace

TEST_F(BuilderTest, ParameterBytesOfEveryBuilder) {
    const TStringList record = sampleRecord();
    // The record's wire text is expected verbatim in every request that carries a whole record.
    const std::string wire = RecordToWireText(record);
    struct Case {
        const char *name;
        std::function<int(TStringList &)> call;
        char code;
        std::string parameters;
    };
    // In range the first line "0" selects the range form. The expected bytes show that G and 7
    // send only its first three lines and command 5 its first five. Command 5 sends mfnList as
    // given.
    const TStringList mfnList = listOf({"3", "10", "11", "12"});
    const TStringList range = listOf({"0", "5", "9", "x", "y", "z"});
    const std::vector<Case> cases = {
        {"A", [](TStringList &a) { return RequestRegister("петров", "pw", "K", a); }, 'A',
         "петров\npw"},
        {"B", [](TStringList &a) { return RequestUnregister("ivanov", a); }, 'B', "ivanov"},
        {"N", [](TStringList &a) { return RequestNoOperation(a); }, 'N', ""},
        {"8",
         [](TStringList &a) {
             return RequestSaveUserIni(listOf({"[PRIVATE]", "A=1"}), a);
         },
         '8', "[PRIVATE]\nA=1\n"},
        {"O", [](TStringList &a) { return RequestMaxMfn("VUZ", a); }, 'O', "VUZ"},
        {"C",
         [](TStringList &a) {
             a.Clear();
             return RequestReadRecord("VUZ", 12, true, a);
         },
         'C', "VUZ\n12\n1\n\n"},
        {"D",
         [&](TStringList &a) {
             // The builders take the record by reference and reshape it from the answer. So each
             // case works on a copy, and the shared sample stays the same for later cases.
             TStringList r = record;
             return RequestWriteRecord("VUZ", false, true, r, a);
         },
         'D', "VUZ\n0\n1\n" + wire},
        {"J",
         [&](TStringList &a) {
             // Both trailing flags false add the lines "*" and "&", in that order, after the wire
             // text.
             TStringList r = record;
             return RequestCorrectRecord("VUZ", true, "@fix", r, false, false, a);
         },
         'J', "VUZ\n1\n@fix\n" + wire + "\n*\n&"},
        {"J options on",
         [&](TStringList &a) {
             // With both flags true nothing follows the wire text, and the false second argument
             // goes as "0".
             TStringList r = record;
             return RequestCorrectRecord("VUZ", false, "!job", r, true, true, a);
         },
         'J', "VUZ\n0\n!job\n" + wire},
        {"G one", [](TStringList &a) { return RequestFormatRecord("VUZ", 5, "@brief", a); }, 'G',
         "VUZ\n@brief\n1\n5"},
        {"G list", [&](TStringList &a) { return RequestFormatRecords("VUZ", mfnList, "!v200", a); },
         'G', "VUZ\n!v200\n2\n10\n11\n12"},
        {"G range", [&](TStringList &a) { return RequestFormatRecords("VUZ", range, "!v200", a); },
         'G', "VUZ\n!v200\n0\n5\n9"},
        {"G virtual",
         [&](TStringList &a) { return RequestFormatVirtualRecord("VUZ", "!v200", record, a); }, 'G',
         "VUZ\n!v200\n-2\n" + wire},
        {"G pair",
         [&](TStringList &a) { return RequestFormatRecordPair("VUZ", "!v200", record, record, a); },
         'G', "VUZ\n!v200\n-3\n" + wire + "\n" + wire},
        {"H",
         [](TStringList &a) {
             return RequestTerms("VUZ", TDictionaryTerm::Of("K=", "ABC"), 20, a);
         },
         'H', "VUZ\nK=ABC\n20"},
        {"H format",
         [](TStringList &a) {
             // An empty term text still sends its prefix "K=".
             return RequestTermsFormatted("VUZ", TDictionaryTerm::Of("K=", ""), 5, "@f", a);
         },
         'H', "VUZ\nK=\n5\n@f"},
        {"P",
         [](TStringList &a) {
             return RequestTermsBack("VUZ", TDictionaryTerm::Of("K=", "Z"), 3, a);
         },
         'P', "VUZ\nK=Z\n3"},
        {"P format",
         [](TStringList &a) {
             return RequestTermsBackFormatted("VUZ", TDictionaryTerm::Of("K=", "Z"), 3, "@f", a);
         },
         'P', "VUZ\nK=Z\n3\n@f"},
        {"I",
         [](TStringList &a) {
             // Without a format the format line stays, empty, before the term.
             return RequestPostings("VUZ", TDictionaryTerm::Of("K=", "A"), 10, 1, a);
         },
         'I', "VUZ\n10\n1\n\nK=A"},
        {"I full",
         [](TStringList &a) {
             TStringList texts;
             return RequestPostingsFull("VUZ", TDictionaryTerm::Of("K=", "A"), 10, 1, "@f", texts,
                                        a);
         },
         'I', "VUZ\n10\n1\n@f\nK=A"},
        {"I terms",
         [](TStringList &a) {
             // A term list sends zero for the count and the first posting, then each term on its
             // own line.
             return RequestPostingsForTerms(
                 "VUZ", {TDictionaryTerm::Of("K=", "A"), TDictionaryTerm::Of("K=", "B")}, a);
         },
         'I', "VUZ\n0\n0\n\nK=A\nK=B"},
        {"K",
         [](TStringList &a) {
             // The truncated form puts the term in double quotes with "$" after it.
             return RequestSearch("VUZ", SearchTerm("K=", "A", TTermForm::Truncated), 10, 1, "mfn",
                                  a);
         },
         'K', "VUZ\n\"K=A$\"\n10\n1\nmfn"},
        {"K ex",
         [](TStringList &a) {
             // The condition and the job literal join into v200:'x', the literal in apostrophes.
             return RequestSearchEx("VUZ", SearchTerm("K=", "A", TTermForm::Truncated), 0, 1, "", 0,
                                    0, TSequentialCondition("v200:") + JobLiteral("x"), a);
         },
         'K', "VUZ\n\"K=A$\"\n0\n1\n\n0\n0\nv200:'x'"},
        {"L text", [](TStringList &a) { return RequestReadTextFile("10", "VUZ", "a.pft", a); }, 'L',
         "10.VUZ.a.pft"},
        {"L group",
         [](TStringList &a) {
             return RequestReadTextFiles(listOf({"0..x.mnu", "10.VUZ.y.wss"}), a);
         },
         'L', "0..x.mnu\n10.VUZ.y.wss"},
        {"L binary",
         [](TStringList &a) {
             // A binary read puts "@" before the file name; the bytes buffer only receives the
             // answer.
             std::string bytes;
             return RequestReadBinaryFile("10", "VUZ", "p.jpg", bytes, a);
         },
         'L', "10.VUZ.@p.jpg"},
        {"L binary ex",
         [](TStringList &a) {
             std::string bytes;
             // The two path parts are joined by "/" before the database.
             return RequestReadBinaryFileEx("2", "3", "VUZ", "p.jpg", bytes, a);
         },
         'L', "2/3.VUZ.@p.jpg"},
        {"!", [](TStringList &a) { return RequestListFiles("10", "VUZ", "*.pft", a); }, '!',
         "10.VUZ.*.pft"},
        {"! ex",
         [](TStringList &a) {
             // Each mask becomes its own line with the whole path repeated. The subdirectory is
             // wrapped as "\sub\" inside double quotes after the path code.
             const TStringList masks = listOf({"*.pft", "*.wss"});
             return RequestListFilesEx("10", "sub", "VUZ", &masks, a);
         },
         '!', "10\"\\sub\\\".VUZ.*.pft\n10\"\\sub\\\".VUZ.*.wss"},
        {"! ex root",
         [](TStringList &a) {
             // An empty subdirectory and database still give the quotes and the two dots.
             const TStringList masks = listOf({"*.*"});
             return RequestListFilesEx("0", "", "", &masks, a);
         },
         '!', "0\"\\\"..*.*"},
        {"5 query",
         [](TStringList &a) {
             // The query form sends "0 0 0" in place of an MFN list; the second flag false adds
             // "&".
             return RequestGlobalCorrection("VUZ", true, "@job", SearchTerm("K=", "A"), 0, 0, "",
                                            TStringList(), true, false, a);
         },
         '5', "VUZ\n1\n@job\n\"K=A\"\n0\n0\n\n0 0 0\n&"},
        {"5 list",
         [&](TStringList &a) {
             // An empty query leaves its line empty; the first flag false adds "*".
             return RequestGlobalCorrection("VUZ", false, "!job", {}, 0, 0, "", mfnList, false,
                                            true, a);
         },
         '5', "VUZ\n0\n!job\n\n0\n0\n\n3\n10\n11\n12\n*"},
        {"5 range",
         [&](TStringList &a) {
             // Only the first five lines of the range go out, so "z" is dropped.
             return RequestGlobalCorrection("VUZ", false, "!job", {}, 0, 0, "", range, true, true,
                                            a);
         },
         '5', "VUZ\n0\n!job\n\n0\n0\n\n0\n5\n9\nx\ny"},
        {"7 range",
         [&](TStringList &a) {
             // Only three range lines follow the query line, which is empty here.
             return RequestTableOutput("VUZ", "@tab", "T1\x1E", "", {}, 0, 0, "", range, a);
         },
         '7', "VUZ\n@tab\nT1\x1E\n\n\n0\n0\n\n0\n5\n9"},
        {"7 query",
         [](TStringList &a) {
             // An empty MFN list with a query gives "0 0 0".
             return RequestTableOutput("VUZ", "@tab", "", "", SearchTerm("K=", "A"), 0, 0, "",
                                       TStringList(), a);
         },
         '7', "VUZ\n@tab\n\n\n\"K=A\"\n0\n0\n\n0 0 0"},
    };
    // Each builder must send exactly one request. The count taken before the call finds the new
    // one, and a builder that sends none or two fails by name.
    for (const Case &c : cases) {
        const int before = static_cast<int>(peer_.requests().size());
        TStringList answerList;
        EXPECT_EQ(c.call(answerList), 1) << c.name;
        ASSERT_EQ(peer_.requests().size(), before + 1) << c.name;
        const PeerRequest request = peer_.requests().last();
        EXPECT_EQ(request.lines.value(0), QByteArray(1, c.code)) << c.name;
        EXPECT_EQ(request.lines.value(2), QByteArray(1, c.code)) << c.name;
        EXPECT_EQ(lastParameters(), c.parameters) << c.name;
    }
}

// Even after two earlier requests, registering sends query number "1". The window's password still
// reads "secret" afterwards.
TEST_F(BuilderTest, RegisterAlwaysSendsQueryNumberOne) {
    TStringList a;
    RequestNoOperation(a);
    RequestNoOperation(a);
    RequestRegister("ivanov", "secret", "K", a);
    EXPECT_EQ(peer_.requests().last().queryNumber(), "1");
    EXPECT_EQ(WaitForm->Password, "secret");
}

// The call returns 0 for a subdirectory "..", for a null mask list and for an empty one. The last
// check shows none of the three reached the peer.
TEST_F(BuilderTest, ListFilesExSendsNothingForDotsOrNoMasks) {
    const TStringList masks = listOf({"*.*"});
    TStringList a;
    EXPECT_EQ(RequestListFilesEx("10", "..", "VUZ", &masks, a), 0);
    EXPECT_EQ(RequestListFilesEx("10", "x", "VUZ", nullptr, a), 0);
    const TStringList none;
    EXPECT_EQ(RequestListFilesEx("10", "x", "VUZ", &none, a), 0);
    EXPECT_TRUE(peer_.requests().isEmpty());
}

// A search expression, a sequential condition or a dictionary term glued
// together by hand is no parameter of a request: only what a builder made, or
// a text that says where it came from.
template <class Query>
concept SearchesWith = requires(const Query &query, TStringList &answer) {
    RequestSearch("VUZ", query, 0, 0, "", answer);
};
template <class Condition>
concept FiltersWith = requires(const Condition &condition, TStringList &answer) {
    RequestSearchEx("VUZ", {}, 0, 0, "", 0, 0, condition, answer);
};
template <class Term>
concept ReadsPostingsOf = requires(const Term &term, TStringList &answer) {
    RequestPostings("VUZ", term, 0, 0, answer);
};
template <class Query>
concept CorrectsWith = requires(const Query &query, TStringList &answer) {
    RequestGlobalCorrection("VUZ", true, "@job", query, 0, 0, "", TStringList(), true, true,
                            answer);
};
// Plain texts must not convert into a query, condition or term, so each of these calls fails to
// compile for them.
static_assert(!SearchesWith<std::string> && !SearchesWith<const char *>);
static_assert(!FiltersWith<std::string> && !ReadsPostingsOf<std::string>);
static_assert(!CorrectsWith<std::string> && !CorrectsWith<const char *>);
// These checks show each concept compiles for its intended types. So the negative checks fail
// because of the type, not because of a mistake in the concept.
static_assert(SearchesWith<TSearchQuery> && SearchesWith<TSearchTermValue>);
// Neither a general server value nor a job literal passes as a search query.
static_assert(!SearchesWith<TServerValue> && !SearchesWith<TJobLiteralValue>);
static_assert(FiltersWith<TSequentialCondition> && ReadsPostingsOf<TDictionaryTerm>);
static_assert(CorrectsWith<TSearchQuery> && CorrectsWith<TSearchTermValue>);
static_assert(!CorrectsWith<TServerValue>);

// A term or search expression is one line of the request: a line break in it
// would shift the parameters after it, so such a request is not sent, whether
// a builder refused the value or a typed text holds the break. Nor is a query
// that holds any other refused value.
TEST_F(BuilderTest, QueriesWithALineBreakOrARefusedValueSendNothing) {
    TStringList a;
    TStringList texts;
    const TSearchQuery good = SearchTerm("K=", "A");
    // LF, CR and CRLF are each tried, so a builder that only checks '\n' fails here.
    for (const std::string bad : {"A\nB", "A\rB", "A\r\nB"}) {
        // A term taken from server text and one built by Of must both be refused with 2.
        for (const TDictionaryTerm &term :
             {TDictionaryTerm::FromServer(bad), TDictionaryTerm::Of("K=", bad)}) {
            EXPECT_EQ(RequestTerms("VUZ", term, 5, a), 2);
            EXPECT_EQ(RequestTermsBackFormatted("VUZ", term, 5, "@brief", a), 2);
            EXPECT_EQ(RequestPostings("VUZ", term, 5, 1, a), 2);
            EXPECT_EQ(RequestPostingsFull("VUZ", term, 5, 1, "@brief", texts, a), 2);
            // A bad term anywhere in the list refuses the whole request, not only its own line.
            EXPECT_EQ(RequestPostingsForTerms("VUZ", {TDictionaryTerm::Of("K=", "A"), term}, a), 2);
        }
        for (const TSearchQuery &query :
             {TSearchQuery::FromServer(bad), TSearchQuery(SearchTerm("K=", bad)),
              good + SearchTerm("K=", bad)}) {
            EXPECT_EQ(RequestSearch("VUZ", query, 5, 1, "", a), 2);
            EXPECT_EQ(RequestGlobalCorrection("VUZ", true, "@job", query, 0, 0, "", TStringList(),
                                              true, true, a),
                      2);
            EXPECT_EQ(RequestTableOutput("VUZ", "@tab", "", "", query, 0, 0, "", TStringList(), a),
                      2);
        }
        for (const TSequentialCondition &condition :
             {TSequentialCondition::FromServer(bad),
              TSequentialCondition("v200:") + JobLiteral(bad)})
            EXPECT_EQ(RequestSearchEx("VUZ", good, 5, 1, "", 0, 0, condition, a), 2);
    }
    // A double quote would end the term; an apostrophe, the literal.
    EXPECT_EQ(RequestSearch("VUZ", good * SearchTerm("K=", "X\"+\"Y"), 5, 1, "", a), 2);
    EXPECT_EQ(RequestSearchEx("VUZ", good, 5, 1, "", 0, 0,
                              TSequentialCondition("v200:") + JobLiteral("O'Brien"), a),
              2);
    // Every refused call above returned before anything was sent.
    EXPECT_TRUE(peer_.requests().isEmpty());
}

TEST_F(BuilderTest, ReadRecordShapesLockAndMissingRecord) {
    // Locked on the server, read without the lock: the lock bit is cleared.
    answer({"0", "12#64", "0#3", "2147483647#{G}", "200#^AКнига"});
    TStringList record;
    ASSERT_EQ(RequestReadRecord("VUZ", 12, false, record), 1);
    ASSERT_EQ(record.Count(), 5);
    EXPECT_EQ(record[0], "0");
    EXPECT_EQ(record[1], "0");
    EXPECT_EQ(record.Objects(1), 12);
    EXPECT_EQ(record[4], "^AКнига");
    EXPECT_EQ(record.Objects(4), 200);

    answer({"0", "12#64", "0#3"});
    ASSERT_EQ(RequestReadRecord("VUZ", 12, true, record), 1);
    // With the lock requested, status "64" stays.
    EXPECT_EQ(record[1], "64");

    // A missing record: "-605" is appended with the MFN, so the list cannot be written back.
    answer({"-605"});
    ASSERT_EQ(RequestReadRecord("VUZ", 99, false, record), 1);
    ASSERT_EQ(record.Count(), 2);
    EXPECT_EQ(record[1], "-605");
    EXPECT_EQ(record.Objects(1), 99);
    const int sent = static_cast<int>(peer_.requests().size());
    TStringList a;
    // The write is refused with 2 before any request, because the list holds the "-605" marker.
    EXPECT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 2);
    EXPECT_EQ(peer_.requests().size(), sent);
    // The refusal leaves the request window's result as a failed request does.
    EXPECT_EQ(WaitForm->ModalResult(), 2);

    // A record answer that cannot be read whole is marked and never written back;
    // neither is a read answered with an MFN out of range.
    answer({"0", "x#0"});
    ASSERT_EQ(RequestReadRecord("VUZ", 12, false, record), 1);
    // The "x#0" line cannot be read, so the marker is appended as the last line.
    EXPECT_EQ(record[record.Count() - 1], kRecordParseFailed);
    EXPECT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 2);
    EXPECT_EQ(WaitForm->ModalResult(), 2);
    answer({"-140", "12#0", "0#1"});
    ASSERT_EQ(RequestReadRecord("VUZ", 12, false, record), 1);
    EXPECT_EQ(record[0], "-140");
    EXPECT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 2);
    // Only the two reads were sent after the count was taken; both writes were refused.
    EXPECT_EQ(peer_.requests().size(), sent + 2);
}

TEST_F(BuilderTest, WriteRecordShapesEachAnswerForm) {
    TStringList a;
    // Two lines: new MFN and status, version increased.
    TStringList record = sampleRecord();
    // MFN 0 and version "4" make this a new record. The two-line answer gives it MFN 123, status
    // "0" and version 4 + 1 = 5.
    SetRecordMfn(record, 0);
    record.Put(2, "4");
    answer({"0", "123#0"});
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    EXPECT_EQ(record[0], "0");
    EXPECT_EQ(record[1], "0");
    EXPECT_EQ(record.Objects(1), 123);
    EXPECT_EQ(record[2], "5");

    // The server's copy follows: the record is rebuilt from it.
    answer({"0", "124#32",
            "0#9\x1F\x1E"
            "2147483647#{X}\x1F\x1E"
            "200#^AНовая\x1F\x1E"});
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    ASSERT_EQ(record.Count(), 5);
    EXPECT_EQ(record[1], "32");
    EXPECT_EQ(record.Objects(1), 124);
    EXPECT_EQ(record[2], "9");
    EXPECT_EQ(record[3], "{X}");
    EXPECT_EQ(record[4], "^AНовая");
    EXPECT_EQ(record.Objects(4), 200);

    // A version conflict: result 1, answer "-608", the record takes the server's copy.
    answer({"0", "-608#0",
            "0#11\x1F\x1E"
            "2147483647#{X}\x1F\x1E"
            "200#^AЧужая\x1F\x1E"});
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a[0], "-608");
    EXPECT_EQ(record[0], "-608");
    // The MFN stays 124 because "-608#0" carries a code, not an MFN. The version and field come
    // from the server's copy.
    EXPECT_EQ(record.Objects(1), 124);
    EXPECT_EQ(record[2], "11");
    EXPECT_EQ(record[4], "^AЧужая");
    // A record refused by the server was read whole: a later save is sent, and
    // the server decides again.
    answer({"0", "124#0"});
    // Version 11 from the server's copy rises to 12 on the accepted save.
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    EXPECT_EQ(record[0], "0");
    EXPECT_EQ(record[2], "12");

    // A line without "#": it becomes line 0, the answer its number.
    record = sampleRecord();
    answer({"0", "-602"});
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    EXPECT_EQ(record[0], "-602");
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a[0], "-602");
    answer({"0", "12#0"});
    ASSERT_EQ(RequestWriteRecord("VUZ", false, true, record, a), 1);
    EXPECT_EQ(record[0], "0");
    record = sampleRecord();
    // A line with no "#" that is no number gives the answer "-2222".
    answer({"0", "oops"});
    RequestWriteRecord("VUZ", false, true, record, a);
    EXPECT_EQ(a[0], "-2222");
}

TEST_F(BuilderTest, CorrectRecordTakesTheServersFields) {
    TStringList record = sampleRecord();
    TStringList a;
    answer({"0",
            "0#5\x1F\x1E"
            "700#^AИванов\x1F\x1E"
            "701#^AПетров\x1F\x1E",
            "tail"});
    ASSERT_EQ(RequestCorrectRecord("VUZ", true, "!x", record, true, true, a), 1);
    EXPECT_EQ(record[1], "5");
    ASSERT_EQ(GetFieldCount(record), 3);
    EXPECT_EQ(record[5], "^AИванов");
    EXPECT_EQ(record.Objects(5), 700);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[1], "tail");
}

TEST_F(BuilderTest, SearchTermsAndFormatAnswersAreSplitAtHash) {
    TStringList a;
    // The count line "2" is kept as text. Each later line is split at its first "#" only: the
    // number becomes the object and the rest the text. So "Вторая#с решёткой" keeps its inner "#",
    // and a bare "12" becomes object 12 with empty text.
    answer({"0", "2", "10#Первая", "11#Вторая#с решёткой", "12"});
    ASSERT_EQ(RequestSearch("VUZ", TSearchQuery("\"K=A$\""), 0, 1, "@brief", a), 1);
    ASSERT_EQ(a.Count(), 5);
    EXPECT_EQ(a[1], "2");
    EXPECT_EQ(a.Objects(2), 10);
    EXPECT_EQ(a[2], "Первая");
    EXPECT_EQ(a[3], "Вторая#с решёткой");
    EXPECT_EQ(a[4], "");
    EXPECT_EQ(a.Objects(4), 12);

    // In a term answer, a line without "#" is kept whole as text with object 0, unlike the bare
    // MFN in a search answer.
    answer({"0", "3#K=АЛГЕБРА", "K=БЕЗ"});
    ASSERT_EQ(RequestTerms("VUZ", TDictionaryTerm::Of("K=", ""), 2, a), 1);
    EXPECT_EQ(a[1], "K=АЛГЕБРА");
    EXPECT_EQ(a.Objects(1), 3);
    EXPECT_EQ(a[2], "K=БЕЗ");
    EXPECT_EQ(a.Objects(2), 0);

    answer({"0", "5#Запись пять"});
    // Format answers use the same split: object 5, text after the "#".
    ASSERT_EQ(RequestFormatRecords("VUZ", listOf({"1", "5"}), "@brief", a), 1);
    EXPECT_EQ(a.Objects(1), 5);
    EXPECT_EQ(a[1], "Запись пять");
}

TEST_F(BuilderTest, PostingsForms) {
    TStringList a;
    // Each posting line is reduced to its first part, "12#200#1#3" giving "12"; the line "bare"
    // gives "0".
    answer({"0", "12#200#1#3", "bare"});
    ASSERT_EQ(RequestPostings("VUZ", TDictionaryTerm::Of("K=", "A"), 0, 0, a), 1);
    EXPECT_EQ(a[1], "12");
    EXPECT_EQ(a[2], "0");

    TStringList texts;
    // With a format, the four posting parts stay in the answer list. Everything after the fourth
    // "#" goes to texts, with the MFN as object, so a "#" inside the text is kept and a trailing
    // "#" gives an empty text.
    answer({"0", "12#200#1#3#Книга # первая", "14#200#2#1#"});
    ASSERT_EQ(RequestPostingsFull("VUZ", TDictionaryTerm::Of("K=", "A"), 0, 1, "@brief", texts, a),
              1);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[1], "12#200#1#3");
    EXPECT_EQ(a[2], "14#200#2#1");
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts[0], "Книга # первая");
    EXPECT_EQ(texts.Objects(0), 12);
    EXPECT_EQ(texts[1], "");

    // A line with fewer than four "#" spoils the whole answer.
    answer({"0", "12#200#1#3#ok", "13#200#1"});
    EXPECT_EQ(RequestPostingsFull("VUZ", TDictionaryTerm::Of("K=", "A"), 0, 1, "@brief", texts, a),
              2);
    // The spoiled answer leaves texts empty and only "-2222" in the answer list.
    EXPECT_TRUE(texts.IsEmpty());
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a[0], "-2222");
}

TEST_F(BuilderTest, TextFileAnswerIsDecoded) {
    TStringList a;
    // The whole file comes as one line, with \x1F\x1E ending each text line; the trailing
    // separator adds no empty line.
    answer({"first\x1F\x1Esecond\x1F\x1E"});
    ASSERT_EQ(RequestReadTextFile("10", "VUZ", "x.mnu", a), 1);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0], "first");
    EXPECT_EQ(a[1], "second");

    std::string bytes;
    // The length 7 keeps the bytes from the leading zero on, which a plain C string would stop at.
    // All seven must arrive unchanged.
    answer({""}, QByteArray("\x00\x01\xFFJPEG", 7));
    ASSERT_EQ(RequestReadBinaryFile("10", "VUZ", "p.jpg", bytes, a), 1);
    EXPECT_EQ(bytes, std::string("\x00\x01\xFFJPEG", 7));
}

TEST_F(BuilderTest, BuilderDuringARunningRequestReturnsSevenAndSendsNothing) {
    peer_.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r, {"0", "5"});
        // The outer answer is held back 300 ms, so the 100 ms timer below fires while the outer
        // request is still waiting.
        reply.delayMs = 300;
        return reply;
    });
    int inner = 0;
    std::string innerQuery;
    QTimer::singleShot(100, [&] {
        innerQuery = WaitForm->QueryNumber;
        TStringList a;
        // A builder called while a request runs returns 7, sends nothing, and leaves the query
        // number as the running request set it.
        inner = RequestMaxMfn("RDR", a);
        EXPECT_EQ(WaitForm->QueryNumber, innerQuery);
    });
    TStringList a;
    EXPECT_EQ(RequestMaxMfn("VUZ", a), 1);
    EXPECT_EQ(inner, 7);
    // Only the outer request reached the peer, and it still got its answer "5".
    EXPECT_EQ(peer_.requests().size(), 1);
    EXPECT_EQ(a[1], "5");
}
