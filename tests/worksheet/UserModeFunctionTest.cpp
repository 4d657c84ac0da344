// Plug-in functions of input mode 14 called for an editor: the three results,
// a result 1 that is no record, a function that writes past its buffer, and
// the errors of a library or function that cannot be found.
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "tests/support/Screenshots.h"
#include "worksheet/WsLibrary.h"
#include "worksheet/ui/ValueTools.h"
#include "worksheet/ui/WSForm.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The editor in front as the plug-in call sees it, recording what it is given.
class FakeEditor : public TUserModeTarget {
public:
    FakeEditor() {
        InitNewRecord(record);
        AddField(record, 200, -1, "Старое");
    }
    std::string CurrentValueUtf8() override { return "текущее"; }
    TStringList &WorkingRecord() override { return record; }
    std::string Database() override { return "KVCAT"; }
    std::string LineResultFormat() override { return resultFormat; }
    void SetBusy(bool busy) override {
        busyCalls += busy ? 1 : 0;
        if (busy && WSForm) {
            noticeWhileBusy = WSForm->PanelUserMode->isVisible();
            WSForm->PanelUserMode->grab().save(ScreenshotPath(QStringLiteral("user-mode.png")));
        }
    }
    void RecordReplaced() override { ++replaced; }
    void ApplyLines(int result, const std::vector<std::string> &lines) override {
        lastResult = result;
        applied = lines;
    }

    TStringList record;
    std::string resultFormat;
    int busyCalls = 0, replaced = 0, lastResult = 0;
    bool noticeWhileBusy = false;
    std::vector<std::string> applied;
};

const std::string kLibrary = KV_EDITOR_PLUGIN;

} // namespace

TEST(UserModeFunction, ResultsReplaceTheRecordFillAFieldOrAddLines) {
    resetWsStateForTest();
    msgbox::resetForTest();
    FakeEditor editor;
    // Result 1: every field replaced by the output record's.
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",WholeRecord,*", "21"), 1);
    EXPECT_EQ(editor.replaced, 1);
    ASSERT_EQ(GetFieldCount(editor.record), 2);
    EXPECT_EQ(GetFieldTag(editor.record, 1), 200);
    EXPECT_EQ(editor.record[4], "Новое заглавие");
    EXPECT_EQ(editor.record[5], "Автор");

    // Result 2: the field's lines; the "*" input is the current value and the
    // buffer starts with the request code. A leading "*" names the same library.
    EXPECT_EQ(RunUserModeFunction(editor, "*" + kLibrary + ",Echo,*", "23"), 2);
    EXPECT_EQ(editor.applied, std::vector<std::string>{"текущее|23"});
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",OneField,*", "2"), 2);
    EXPECT_EQ(editor.applied, std::vector<std::string>{"^aX^bY^zZ"});

    // Result 3: one line each, or one joined line with the line's result format.
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",TwoLines,", "31"), 3);
    EXPECT_EQ(editor.applied, (std::vector<std::string>{"first", "second"}));
    editor.resultFormat = "R; ";
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",TwoLines,", "31"), 3);
    EXPECT_EQ(editor.applied, std::vector<std::string>{"first; second"});
    EXPECT_EQ(editor.busyCalls, 5);
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

TEST(UserModeFunction, GarbageAndMissingNamesChangeNothing) {
    resetWsStateForTest();
    msgbox::resetForTest();
    FakeEditor editor;
    // A function that fills its buffer without a terminator and returns an
    // unknown result: the output is cut at the buffer and ignored.
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",Garbage,*", "2"), 77);
    EXPECT_EQ(editor.replaced + editor.lastResult, 0);

    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",NoSuchFunction,*", "2"), -1);
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",Echo", "2"), -1); // no second ","
    // A library that does not load stays unusable, and every call says so.
    EXPECT_EQ(RunUserModeFunction(editor, "/nonexistent/libnone.so,Echo,*", "2"), -1);
    EXPECT_EQ(RunUserModeFunction(editor, "/nonexistent/libnone.so,Echo,*", "2"), -1);
    ASSERT_EQ(msgbox::shown().size(), 4);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("NoSuchFunction - Function not found"));
    EXPECT_EQ(msgbox::shown()[1].text, QStringLiteral(" - Function not found"));
    EXPECT_EQ(msgbox::shown()[2].text, QStringLiteral("/nonexistent/libnone.so - DLL not found"));
    EXPECT_EQ(msgbox::shown()[3].text, msgbox::shown()[2].text);
    EXPECT_EQ(editor.busyCalls, 1);
    EXPECT_EQ(GetFieldCount(editor.record), 1);
    msgbox::resetForTest();
}

TEST(UserModeFunction, AResultOneThatIsNoRecordIsReportedAndChangesNothing) {
    resetWsStateForTest();
    msgbox::resetForTest();
    FakeEditor editor;
    const TStringList before = editor.record;
    for (const char *function : {"EmptyRecord", "NotARecord"}) {
        EXPECT_EQ(RunUserModeFunction(editor, kLibrary + "," + function + ",*", "21"), -1)
            << function;
        EXPECT_EQ(editor.record.Text(), before.Text()) << function;
    }
    EXPECT_EQ(editor.replaced, 0);
    ASSERT_EQ(msgbox::shown().size(), 2);
    EXPECT_EQ(msgbox::shown()[0].text, QStringLiteral("EmptyRecord - Result is not a record"));
    msgbox::resetForTest();
}

TEST(UserModeFunction, TheRecordEditorShowsANoticeWhileTheFunctionRuns) {
    resetWsStateForTest();
    msgbox::resetForTest();
    TWSForm form;
    WSForm = &form;
    FakeEditor editor;
    EXPECT_EQ(RunUserModeFunction(editor, kLibrary + ",OneField,*", "2"), 2);
    EXPECT_TRUE(editor.noticeWhileBusy);
    EXPECT_EQ(form.PanelUserMode->text(), QStringLiteral("Выполняется режим пользователя..."));
    EXPECT_FALSE(form.PanelUserMode->isVisible());
}
