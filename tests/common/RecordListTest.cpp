#include "common/RecordList.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

namespace {

// An accepted answer: ten header lines, then the given lines.
TStringList answerOf(std::initializer_list<const char *> lines) {
    TStringList answer;
    for (int i = 0; i < 10; ++i)
        answer.Append("h" + std::to_string(i));
    for (const char *line : lines)
        answer.Append(line);
    return answer;
}

// A record with MFN 5 and the given (tag, text) fields.
TStringList recordOf(std::initializer_list<std::pair<int, const char *>> fields) {
    TStringList record;
    InitNewRecord(record);
    SetRecordMfn(record, 5);
    for (const auto &[tag, text] : fields)
        AddField(record, tag, 0, text);
    return record;
}

bool isGuid(const std::string &text) {
    static const QRegularExpression re(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    return re.match(QString::fromStdString(text)).hasMatch();
}

} // namespace

// EncodeLineBreaks maps only CR to 0x1F and LF to 0x1E. Every other byte, including an existing
// 0x1F or 0x1E, stays as it was. The in-place forms work on a C string and accept nullptr.
TEST(RecordList, LineBreakCodecsChangeOnlyCrAndLf) {
    const std::string plain = "a\r\nb\n\rc\x1F\x1E\x01\xFF";
    const std::string wire = EncodeLineBreaks(plain);
    EXPECT_EQ(wire, "a\x1F\x1E"
                    "b\x1E\x1F"
                    "c\x1F\x1E\x01\xFF");
    EXPECT_EQ(DecodeLineBreaks("x\x1F\x1Ey"), "x\r\ny");

    char buffer[] = "1\r\n2";
    EncodeLineBreaksInPlace(buffer);
    EXPECT_STREQ(buffer, "1\x1F\x1E"
                         "2");
    DecodeLineBreaksInPlace(buffer);
    EXPECT_STREQ(buffer, "1\r\n2");
    EncodeLineBreaksInPlace(nullptr);
}

TEST(RecordList, NewRecordTravelsAsThreeLines) {
    TStringList record;
    ASSERT_EQ(InitNewRecord(record), 0);
    ASSERT_EQ(record.Count(), 4);
    EXPECT_EQ(record.Objects(3), kGuidLineObject);
    EXPECT_TRUE(isGuid(record[3])) << record[3];
    EXPECT_EQ(GetRecordMfn(record), 0);
    EXPECT_EQ(GetFieldCount(record), 0);

    const std::string wire = RecordToWireText(record);
    EXPECT_EQ(wire, "0#0\x1F\x1E"
                    "0#0\x1F\x1E"
                    "2147483647#" +
                        record[3] + "\x1F\x1E");

    // PackRecordLines replaces what the target held with the same object#text lines, so joining
    // them with CR LF and encoding gives exactly the wire text.
    TStringList packed;
    packed.Append("stale");
    ASSERT_EQ(PackRecordLines(packed, record), 0);
    EXPECT_EQ(EncodeLineBreaks(packed.Text()), wire);
}

TEST(RecordList, ShortListsDoNotPack) {
    TStringList one;
    one.Append("-140");
    TStringList target;
    target.Append("x");
    // A one-line list, such as a bare refusal code, is not a record: packing returns -1 and still
    // empties the target.
    EXPECT_EQ(PackRecordLines(target, one), -1);
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(RecordToWireText(one), "");
    EXPECT_EQ(RecordToWireText(TStringList()), "");
}

TEST(RecordList, RecordRoundTripsThroughTheWire) {
    TStringList record = recordOf({{200, "^Atitle^e#sub"}, {700, "^AAuthor"}});
    TStringList back;
    WireTextToRecord(RecordToWireText(record), back);
    // The wire text starts at "MFN#status" (record line 0 is not sent), and the
    // reader keeps its line 0 whole; the other lines come back as they were.
    ASSERT_EQ(back.Count(), 5);
    EXPECT_EQ(back[0], "5#0");
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(back[i], record[i + 1]) << i;
        EXPECT_EQ(back.Objects(i), record.Objects(i + 1)) << i;
    }
}

TEST(RecordList, LineBreakInAFieldEndsTheLineOnTheWire) {
    // The wire has no other form for CR LF than the line end itself.
    TStringList record = recordOf({{200, "^Aone\r\ntwo"}});
    const std::string wire = RecordToWireText(record);
    EXPECT_EQ(wire.find('\r'), std::string::npos);
    EXPECT_NE(wire.find("200#^Aone\x1F\x1Etwo\x1F\x1E"), std::string::npos);
    TStringList back;
    WireTextToRecord(wire, back);
    ASSERT_EQ(back.Count(), 5);
    // Reading splits at the encoded break inside the field. "^Aone" keeps tag 200, and "two" has
    // no '#', so it becomes an empty line with object 0.
    EXPECT_EQ(back[3], "^Aone");
    EXPECT_EQ(back[4], "");
}

TEST(RecordList, WireTextToRecordReadsNumberedLines) {
    TStringList list;
    list.AddObject("old", 9);
    WireTextToRecord("head#1\x1F\x1E"
                     "12#a#b\x1E"
                     "x#text\x1F"
                     "77\x1E"
                     "junk\x1E"
                     "#",
                     list);
    const std::vector<std::pair<std::string, int>> expected = {
        {"head#1", 0}, {"a#b", 12}, {"text", 0}, {"", 77}, {"", 0}, {"", 0}};
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list[i], expected[i].first) << i;
        EXPECT_EQ(list.Objects(i), expected[i].second) << i;
    }
    WireTextToRecord("", list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(RecordList, ListToWireTextKeepsLineZero) {
    TStringList list;
    list.AddObject("0#3", 44);
    list.AddObject("text\nmore", 910);
    EXPECT_EQ(ListToWireText(list), "0#3\x1F\x1E"
                                    "910#text\x1Emore\x1F\x1E");
    EXPECT_EQ(ListToWireText(TStringList()), "");
}

TEST(RecordList, ParseRecordAnswer) {
    struct Case {
        const char *name;
        TStringList answer;
        std::vector<std::pair<std::string, int>> record;
    };
    const std::vector<Case> cases = {
        {"good record",
         answerOf({"0", "17#32#0", "0#3", "2147483647#{G}", "200#^Atitle", "nohash", "x#y#z"}),
         {{"0", 0},
          {"32", 17},
          {"3", 0},
          {"{G}", 2147483647},
          {"^Atitle", 200},
          {"nohash", 0},
          {"y#z", 0}}},
        {"status parts are summed", answerOf({"0", "17#32#1#x#256"}), {{"0", 0}, {"289", 17}}},
        {"MFN line without hash", answerOf({"0", "17"}), {{"0", 0}, {"0", 17}}},
        {"refusal with 11 lines", answerOf({"-140"}), {{"-140", 0}}},
        {"error code with lines still read", answerOf({"-603", "4#1"}), {{"-603", 0}, {"1", 4}}},
        {"code 0 ending at line 10", answerOf({"0"}), {{"0", 0}, {"-2222", 0}}},
        {"non-number code ending at line 10", answerOf({"x"}), {{"x", 0}, {"-2222", 0}}},
        {"MFN not a number", answerOf({"0", "abc#0", "200#x"}), {{"0", 0}, {"-2222", 0}}},
        {"empty MFN line", answerOf({"0", ""}), {{"0", 0}, {"-2222", 0}}},
        {"no return code at all", answerOf({}), {{"-2222", 0}}},
    };
    // Both readings, the copying one and the one that takes the answer's texts.
    for (const bool moved : {false, true}) {
        for (const auto &c : cases) {
            TStringList record;
            record.Append("leftover");
            TStringList answer = c.answer;
            EXPECT_EQ(moved ? ParseRecordAnswer(std::move(answer), record)
                            : ParseRecordAnswer(answer, record),
                      0)
                << c.name;
            ASSERT_EQ(record.Count(), static_cast<int>(c.record.size())) << c.name;
            for (int i = 0; i < record.Count(); ++i) {
                EXPECT_EQ(record[i], c.record[i].first) << c.name << " line " << i << moved;
                EXPECT_EQ(record.Objects(i), c.record[i].second) << c.name << " line " << i;
            }
        }
    }
}

TEST(RecordList, StatusAccessors) {
    struct Case {
        const char *status; // nullptr: a list of one line
        int kind;
        bool actualized;
        int autoinput;
        int locked;
        bool deleted;
    };
    const Case cases[] = {
        {nullptr, 0, true, 0, 0, false}, {"0", 1, true, 0, 0, false},
        {"1", 1, true, 0, 0, true},      {"8", 9, true, 0, 0, false},
        {"256", 1, false, 0, 0, false},  {"448", 1, false, 0x80, 0x40, false},
        {"x", 1, true, 0, 0, false},     {"-1", 9, false, 0x80, 0x40, true},
    };
    for (const auto &c : cases) {
        TStringList record;
        record.Append("0");
        if (c.status)
            record.AddObject(c.status, 3);
        const char *name = c.status ? c.status : "(none)";
        EXPECT_EQ(GetRecordStatusKind(record), c.kind) << name;
        EXPECT_EQ(IsRecordActualized(record), c.actualized) << name;
        EXPECT_EQ(HasAutoinputError(record), c.autoinput) << name;
        EXPECT_EQ(IsRecordLocked(record), c.locked) << name;
        EXPECT_EQ(IsRecordDeleted(record), c.deleted) << name;
    }
}

TEST(RecordList, DeleteAndUndelete) {
    TStringList record = recordOf({});
    record.Put(1, "64");
    // MarkRecordDeleted adds bit 1 to the status, turning 64 into 65, and returns -1 if the bit is
    // already set; UndeleteRecord returns -1 when the bit is clear.
    EXPECT_EQ(UndeleteRecord(record), -1);
    EXPECT_EQ(MarkRecordDeleted(record), 0);
    EXPECT_EQ(record[1], "65");
    EXPECT_EQ(MarkRecordDeleted(record), -1);
    EXPECT_EQ(record[1], "65");
    EXPECT_EQ(UndeleteRecord(record), 0);
    EXPECT_EQ(record[1], "64");

    TStringList tooShort;
    tooShort.Append("0");
    EXPECT_EQ(MarkRecordDeleted(tooShort), -1);
    EXPECT_EQ(tooShort.Count(), 1);
}

TEST(RecordList, MfnAccess) {
    TStringList record = recordOf({{10, "a"}});
    EXPECT_EQ(GetRecordMfn(record), 5);
    EXPECT_EQ(GetRecordMfn(&record), 5);
    EXPECT_EQ(GetRecordMfn(nullptr), -1);
    record.Put(1, "-5");
    EXPECT_EQ(GetRecordMfn(record), 0);
    record.Put(1, "bad");
    EXPECT_EQ(GetRecordMfn(record), 0);

    TStringList three;
    three.Append("0");
    three.AddObject("0", 8);
    three.Append("0");
    EXPECT_EQ(GetRecordMfn(three), -1);

    // MFN 0 renews the GUID line.
    TStringList fresh = recordOf({{10, "a"}});
    const std::string oldGuid = fresh[3];
    ASSERT_EQ(SetRecordMfn(fresh, 0), 0);
    EXPECT_EQ(fresh.Count(), 5);
    EXPECT_NE(fresh[3], oldGuid);
    EXPECT_TRUE(isGuid(fresh[3]));
    EXPECT_EQ(GetRecordMfn(fresh), 0);
}

TEST(RecordList, MfnZeroInsertsGuidBeforeAField) {
    TStringList record;
    record.Append("0");
    record.AddObject("0", 12);
    record.Append("1");
    record.AddObject("^Afield", 200);
    ASSERT_EQ(SetRecordMfn(record, 0), 0);
    ASSERT_EQ(record.Count(), 5);
    EXPECT_EQ(record.Objects(3), kGuidLineObject);
    EXPECT_TRUE(isGuid(record[3]));
    EXPECT_EQ(record[4], "^Afield");
    EXPECT_EQ(record.Objects(1), 0);

    TStringList one;
    one.Append("0");
    EXPECT_EQ(SetRecordMfn(one, 3), -1);
}

TEST(RecordList, FieldAccess) {
    // Fields are numbered from 1, so GetFieldTag gives -1 outside 1 to the field count.
    // FindFieldOccurrence returns the field number of the n-th field with a tag, counting n from
    // 1.
    TStringList record = recordOf({{200, "x^Aone^btwo^a"}, {700, "a"}, {200, "b"}, {701, ""}});
    EXPECT_EQ(GetFieldCount(record), 4);
    EXPECT_EQ(GetFieldTag(record, 1), 200);
    EXPECT_EQ(GetFieldTag(record, 0), -1);
    EXPECT_EQ(GetFieldTag(record, 5), -1);

    EXPECT_EQ(FindFieldOccurrence(record, 200, 1), 1);
    EXPECT_EQ(FindFieldOccurrence(record, 200, 2), 3);
    EXPECT_EQ(FindFieldOccurrence(record, 200, 3), -1);
    EXPECT_EQ(FindFieldOccurrence(record, 200, 0), -1);
    EXPECT_EQ(FindFieldOccurrence(record, 999, 1), -1);
    EXPECT_EQ(CountFieldOccurrences(record, 200), 2);
    EXPECT_EQ(CountFieldOccurrences(record, 999), 0);

    // An empty selector gives the whole value, and "*" gives the text before the first subfield,
    // ignoring any letters after it. Letters join the named subfields in selector order, matched
    // without case; a repeated letter repeats the first occurrence, and a missing code adds
    // nothing.
    const std::pair<const char *, const char *> selectors[] = {
        {"", "x^Aone^btwo^a"}, {"*", "x"}, {"*b", "x"},  {"ab", "onetwo"},
        {"ba", "twoone"},      {"c", ""},  {"B", "two"}, {"aa", "oneone"},
    };
    for (const auto &[selector, value] : selectors)
        EXPECT_EQ(GetFieldValue(record, 1, selector), value) << selector;
    EXPECT_EQ(GetFieldValue(record, 2, "*"), "a");
    EXPECT_EQ(GetFieldValue(record, 9, ""), "");
    EXPECT_EQ(GetFieldValue(record, 0, ""), "");
}

TEST(RecordList, SubfieldCodesFoldCyrillicLetters) {
    // ^Б (0xC1) is found by the selector б (0xE1).
    TStringList record = recordOf({{10, "^\xC1value"}});
    EXPECT_EQ(GetFieldValue(record, 1, "\xE1"), "value");
}

TEST(RecordList, FieldChanges) {
    TStringList record = recordOf({{1, "a"}, {2, "b"}});
    EXPECT_EQ(AddField(record, 3, 1, "first"), 0);
    EXPECT_EQ(record[4], "first");
    EXPECT_EQ(AddField(record, 4, 99, "last"), 0);
    EXPECT_EQ(GetFieldTag(record, 4), 4);
    EXPECT_EQ(GetFieldCount(record), 4);

    // ReplaceFieldValue with an empty value keeps the field, while SetFieldValue with an empty
    // value removes it, so field 4 no longer exists afterwards.
    EXPECT_EQ(ReplaceFieldValue(record, 1, ""), 0);
    EXPECT_EQ(GetFieldCount(record), 4);
    EXPECT_EQ(GetFieldValue(record, 1, ""), "");
    EXPECT_EQ(SetFieldValue(record, 2, "A"), 0);
    EXPECT_EQ(GetFieldValue(record, 2, ""), "A");
    EXPECT_EQ(SetFieldValue(record, 1, ""), 0);
    EXPECT_EQ(GetFieldCount(record), 3);
    EXPECT_EQ(SetFieldValue(record, 4, "x"), -1);
    EXPECT_EQ(ReplaceFieldValue(record, 0, "x"), -1);

    // ClearRecordFields drops every field but keeps the four header lines and the MFN.
    ClearRecordFields(record);
    EXPECT_EQ(record.Count(), 4);
    EXPECT_EQ(GetRecordMfn(record), 5);

    TStringList notRecord;
    notRecord.Append("-140");
    EXPECT_EQ(AddField(notRecord, 1, 1, "x"), -1);
    EXPECT_EQ(GetFieldCount(notRecord), 0);
    EXPECT_EQ(notRecord.Count(), 1);
}
