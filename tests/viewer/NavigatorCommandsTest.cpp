/*
 * Drives the navigator engine against the test server through the fixture's page and open helpers.
 * These route a KVORN address and, when routing asks for execution, run the command; page also
 * expects a shown page. Each test feeds addresses of one command number and checks both the page
 * text and the working values that Values() holds after the call. Selected values appended to
 * engine_ within a test shape the next page, so the order of appends and calls matters. The last
 * two tests build their own engine and FakeNavigatorHost to watch the OK action and the joining of
 * picked values.
 */
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "server/Commands.h"
#include "tests/viewer/NavigatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using NavigatorCommands = NavigatorServerTest;

TEST_F(NavigatorCommands, RecordPagesByMfnTermAndVirtualRecord) {
    // The key @1 names MFN 1: the page carries 1 as a value attribute and the record's title.
    const QString byMfn = page("KVORN:1,,KVCAT,webrec,@1");
    EXPECT_TRUE(byMfn.contains(u"value=\"1\"")) << byMfn.toStdString();
    EXPECT_TRUE(byMfn.contains(u"Математический анализ"));
    // A key that is a term shows the first record it finds.
    const QString byTerm = page("KVORN:1,,KVCAT,webfull,A=ФОМИН");
    EXPECT_TRUE(byTerm.contains(u"<title>Математический анализ</title>")) << byTerm.toStdString();
    // Neither key nor ENTRY_MFN: a page made from the navigator's own state.
    engine_.SelectedValues.Append("первый");
    const QString virtualPage = page("KVORN:1,,KVCAT,weblist");
    EXPECT_TRUE(virtualPage.contains(u"value=\"первый\"")) << virtualPage.toStdString();
    EXPECT_TRUE(virtualPage.contains(u"Выбрано: 1"));
    // ENTRY_MFN 0: a blank record's form, without the navigator's state.
    const QString form = page("KVORN:1,,KVCAT,webform?ENTRY_MFN=0");
    // The blank form submits to command 6, the save command tested below.
    EXPECT_TRUE(form.contains(u"KVORN:6,,KVCAT,webfull"));
    // An MFN the database does not hold, or a missing format: an empty page.
    EXPECT_TRUE(page("KVORN:1,,KVCAT,webrec,@9999").isEmpty());
    EXPECT_TRUE(page("KVORN:1,,NODB,webrec,@1").isEmpty());
}

// Command 2 searches: S21STR is the text, S21P01 the rule, S21P03 the prefix, S21P05 the label
// shown in the query line, and S21CNR the portion size.
TEST_F(NavigatorCommands, SearchPagesAreBuiltFromTermGroupsAndPaged) {
    const std::string search =
        "KVORN:2,,KVCAT,webrec?S21STR=анализ&S21P01=1&S21P03=K=&S21P05=Заглавие&S21CNR=2"
        "&TOPPFTNAME=webtop&BOTTOMPFTNAME=webbot";
    const QString first = page(search);
    // Rule 1 upper-cases the word and puts the prefix before it, so "анализ" with K= becomes the
    // quoted term "K=АНАЛИЗ".
    EXPECT_EQ(engine_.Values().expression.Text(), "\"K=АНАЛИЗ\"");
    EXPECT_EQ(engine_.Values().markWords, "АНАЛИЗ");
    // S21CNR=2 caps the page at two records, while the total checked below is more than two.
    EXPECT_EQ(first.count(u"class=\"rec\""), 2) << first.toStdString();
    EXPECT_TRUE(first.contains(u"Запрос: Заглавие:  АНАЛИЗ"));
    const int total = engine_.Values().resultCount;
    EXPECT_GT(total, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Найдено: %1").arg(total)));
    EXPECT_TRUE(first.contains(u"Показаны 1 - 2"));
    EXPECT_EQ(engine_.Values().firstItem.substr(0, 5), "^A1^B");

    // S21STN=3 starts the portion at the third hit, so the same search shows hits 3 to 4.
    const QString second = page(search + "&S21STN=3");
    EXPECT_TRUE(second.contains(u"Показаны 3 - 4")) << second.toStdString();
    EXPECT_NE(first, second);

    // No expression: the database is paged in MFN order.
    const QString all = page("KVORN:2,,KVCAT,webrec?S21CNR=3&S21STN=2");
    EXPECT_EQ(all.count(u"class=\"rec\""), 3);
    EXPECT_TRUE(all.contains(u"value=\"2\"") && all.contains(u"value=\"4\""));
    EXPECT_EQ(engine_.Values().lastItem, "^A4^B4");
    // A search the server cannot read gives an empty page with its top and bottom.
    const QString broken = page("KVORN:2,,KVCAT,webrec?S21ALL=((&TOPPFTNAME=webtop");
    EXPECT_FALSE(broken.contains(u"class=\"rec\""));
    EXPECT_TRUE(broken.contains(u"Найдено: 0"));
}

// A query suffix paired with the expression text it must produce.
struct GroupCase {
    const char *query;
    const char *expression;
};

TEST_F(NavigatorCommands, TermGroupsMakeTheSearchExpression) {
    // Groups A and B join with "*" unless S21LOG=0 makes it "+". Rule 1 drops "the". Rule 2 keeps
    // "T=a$" with /(200) added from S21P04. S21LOG 2, 3 and 9 give " . ", "^" and "+". S21ALL is
    // ANDed with the terms. KEY passes a term as it is. Rule 4 with an empty selection gives no
    // expression.
    const GroupCase cases[] = {
        {"AS21STR=x&BS21STR=y&AS21P01=0&BS21P01=0", "(\"x\")*(\"y\")"},
        {"AS21STR=x&BS21STR=y&AS21P01=0&BS21P01=0&S21LOG=0", "(\"x\")+(\"y\")"},
        {"S21STR=the cat&S21P01=1", "\"CAT\""},
        {"S21STR=a b&S21P01=2&S21P03=T=&S21P02=1&S21P04=200", "\"T=a$\"/(200)"},
        {"S21STR=ab cd&S21P01=1&S21LOG=2", "\"AB\" . \"CD\""},
        {"S21STR=ab cd&S21P01=1&S21LOG=3", "\"AB\"^\"CD\""},
        {"S21STR=ab cd&S21P01=1&S21LOG=9", "\"AB\"+\"CD\""},
        {"S21STR=x&S21ALL=V=PAZK", "(\"x\") * (V=PAZK)"},
        {"S21ALL=V=PAZK %26amp; x", "V=PAZK & x"},
        {"KEY=K=X", "\"K=X\""},
        {"S21P01=4", ""},
    };
    for (const GroupCase &c : cases) {
        // Clearing makes each case start from only its own parameters, so S21LOG or group values
        // of an earlier case cannot leak in.
        engine_.Params.Clear();
        ParseNavigatorLink(std::string("KVORN:2,,KVCAT,webrec?") + c.query, {}, "KVCAT",
                           engine_.Settings(), engine_.Params);
        // The working values come from the parameters as the command takes them.
        (void)engine_.ExecuteNavigatorCommand();
        EXPECT_EQ(engine_.Values().expression.Text(), c.expression) << c.query;
    }
    // Rule 4 searches the selection.
    engine_.SelectedValues.Append("A=ФОМИН");
    engine_.SelectedValues.Append("A=ОРЛОВА");
    const QString selected = page("KVORN:2,,KVCAT,webrec?S21P01=4");
    EXPECT_EQ(engine_.Values().expression.Text(), "\"A=ФОМИН\"+\"A=ОРЛОВА\"");
    EXPECT_EQ(selected.count(u"class=\"rec\""), 3) << selected.toStdString();
}

TEST_F(NavigatorCommands, DictionaryPagesEndWithTheirPrefix) {
    // The lowercase prefix a= is stored upper-cased, and a portion of 1000 is larger than the A=
    // terms, so the list must stop at the prefix's end.
    const QString authors = page("KVORN:4,,KVCAT,webdict?T21PRF=a=&T21CNR=1000");
    EXPECT_EQ(engine_.Values().termPrefix, "A=");
    EXPECT_TRUE(authors.contains(u">ФОМИН</a> (")) << authors.toStdString();
    // The portion runs past the prefix: no term of another prefix is listed.
    EXPECT_FALSE(authors.contains(u"K=")) << authors.toStdString();
    EXPECT_EQ(engine_.Values().firstItem.substr(0, 2), "^A");
    const std::string last = engine_.Values().lastItem;

    // A portion of two from the last author: the page holds that one term.
    const QString tail = page("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=2&T21TRM=" +
                              last.substr(2, last.find("^B") - 2));
    // Starting at the last A= term, only that term is left before the prefix ends, although the
    // portion allows two.
    EXPECT_EQ(tail.count(u"<li>"), 1) << tail.toStdString();
    // Backward from that term: two terms in ascending order ending with it.
    const QString back = page("KVORN:4,,KVCAT,webdict?T21PRF=A=&T21CNR=2&T21NEXT=0&T21TRM=" +
                              last.substr(2, last.find("^B") - 2));
    EXPECT_EQ(back.count(u"<li>"), 2) << back.toStdString();
    EXPECT_EQ(engine_.Values().lastItem, last);
    // No terms at all: an empty page.
    EXPECT_TRUE(page("KVORN:4,,KVCAT,webdict?T21PRF=ZZZ=").isEmpty());
}

TEST_F(NavigatorCommands, ListPagesOfFilesMenusAndTheSelection) {
    // Command 5 reads the list file from server path 10; the file's four lines become four items.
    const QString kinds = page("KVORN:5,,KVCAT,weblist?LISTNAME=weblist.txt&PATH=10");
    EXPECT_EQ(kinds.count(u"<li>"), 4) << kinds.toStdString();
    EXPECT_TRUE(kinds.contains(u"value=\"Электронные ресурсы\""));
    EXPECT_EQ(engine_.Values().firstItem, "^A^AУчебная литература");

    // A menu: pairs of code and text, the end line dropped.
    const QString menu = page("KVORN:5,,KVCAT,weblist?LISTNAME=jzmnth.mnu&PATH=10");
    EXPECT_EQ(menu.count(u"<li>"), 1) << menu.toStdString();
    EXPECT_TRUE(menu.contains(u"value=\"rus\"> rus — jzmnthru.txt"));
    EXPECT_FALSE(menu.contains(u"*****"));

    engine_.SelectedValues.Append("x");
    engine_.SelectedValues.Append("y");
    // Without LISTNAME the list is the selection itself: two values, two items.
    EXPECT_EQ(page("KVORN:5,,KVCAT,weblist").count(u"<li>"), 2);
}

TEST_F(NavigatorCommands, ServerHtmlPagesAndCachedFiles) {
    const QString start = page("KVORN:3,10,KVCAT,webstart.htm");
    EXPECT_TRUE(start.contains(u"<title>Каталог учебной литературы</title>"))
        << start.toStdString();
    // Other files are cached in the work folder and opened as files.
    engine_.CurrentDb = "KVCAT";
    const TNavigatorOutcome file = open("KVORN:3,10,,weblist.txt");
    ASSERT_EQ(file.kind, TNavigatorOutcome::OpenFile);
    // The cache name joins "@KVORN", the path, the database and the file name with underscores.
    EXPECT_EQ(file.file, work_.filePath(QStringLiteral("@KVORN_10_KVCAT_weblist.txt")));
    // A file the server does not have leaves nothing behind.
    EXPECT_EQ(open("KVORN:3,10,,missing.txt").kind, TNavigatorOutcome::Nothing);
    EXPECT_FALSE(QFile::exists(work_.filePath(QStringLiteral("@KVORN_10_KVCAT_missing.txt"))));
    // Command 0 hands its address to the browser.
    const TNavigatorOutcome web = open("KVORN:0,,https://example.org/a,b");
    EXPECT_EQ(web.kind, TNavigatorOutcome::Navigate);
    EXPECT_EQ(web.address, "https://example.org/a,b");
}

TEST_F(NavigatorCommands, SavingFromPageFieldsWritesTheRecord) {
    const std::string body = multipartBody({{"ENTRY_MFN", "0"},
                                            {"700R21STR", "^AИванов^BИ. И."},
                                            {"200R21STR", "^AНовый учебник%^AВторой том"}});
    // Queues the answer for the message box the save shows, so the test does not block on it.
    msgbox::setNextAnswer(msgbox::Ok);
    const TNavigatorOutcome saved = open("KVORN:6,,KVCAT,webfull?RELOAD=1&TOPPFTNAME=t", body);
    ASSERT_EQ(saved.kind, TNavigatorOutcome::OpenAddress);
    ASSERT_EQ(msgbox::shown().size(), 1);
    const QString text = msgbox::shown().back().text;
    ASSERT_TRUE(text.contains(u" - MFN=")) << text.toStdString();
    // The MFN is the text after the last "=", so "… - MFN=49" gives 49.
    const int mfn = text.section(u'=', -1).toInt();
    EXPECT_GT(mfn, 48);
    EXPECT_EQ(saved.address, "KVORN:?RELOAD=1&C21COM=1&I21DBN=KVCAT&PFTNAME=webfull&ENTRY_MFN=" +
                                 std::to_string(mfn) + "&TOPPFTNAME=t&BOTTOMPFTNAME=");

    TStringList record;
    ASSERT_EQ(RequestReadRecord("KVCAT", mfn, false, record), 1);
    EXPECT_EQ(CountFieldOccurrences(record, 200), 2);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 700, 1), "A"), "Иванов");
    // The reload shows the saved record.
    const QString reloaded = page(saved.address);
    EXPECT_TRUE(reloaded.contains(u"<title>Новый учебник")) << reloaded.toStdString();

    // Update mode changes field 2 (the first 200) in place and adds the rest.
    const std::string update = "KVORN:6,,KVCAT,webfull?R21UPD=1&ENTRY_MFN=" + std::to_string(mfn) +
                               "&200_2R21STR=^AИсправленный%^AТретий том";
    open(update);
    ASSERT_EQ(RequestReadRecord("KVCAT", mfn, false, record), 1);
    EXPECT_EQ(GetFieldValue(record, 2, "A"), "Исправленный");
    EXPECT_EQ(CountFieldOccurrences(record, 200), 3);
    EXPECT_EQ(CountFieldOccurrences(record, 700), 1);

    // A negative MFN deletes the record logically and still writes it.
    open("KVORN:6,,KVCAT,webfull?ENTRY_MFN=-" + std::to_string(mfn));
    ASSERT_EQ(RequestReadRecord("KVCAT", mfn, false, record), 1);
    EXPECT_TRUE(IsRecordDeleted(record));
    EXPECT_EQ(CountFieldOccurrences(record, 200), 3);
}

TEST_F(NavigatorCommands, SaveErrorsWriteNothing) {
    TStringList before;
    // The maximum MFN is taken before and after the failed saves to show that nothing was
    // appended.
    ASSERT_EQ(RequestMaxMfn("KVCAT", before), 1);
    // No database at all.
    engine_.CurrentDb.clear();
    EXPECT_EQ(engine_.RouteCommand("KVORN:6?200R21STR=x", {}).kind, TNavigatorOutcome::Execute);
    // Routing still asks for execution, but the save itself returns -9999 when no database is set.
    EXPECT_EQ(engine_.SaveRecordFromPage(), -9999);
    // A record the server does not hold is not made up.
    open("KVORN:6,,KVCAT,f?ENTRY_MFN=9999&200R21STR=x");
    ASSERT_FALSE(msgbox::shown().empty());
    // The message ends with the server's -140 code for MFN 9999, and no record is created in its
    // place.
    EXPECT_TRUE(msgbox::shown().back().text.endsWith(u": -140"))
        << msgbox::shown().back().text.toStdString();
    TStringList after;
    ASSERT_EQ(RequestMaxMfn("KVCAT", after), 1);
    EXPECT_EQ(before[0], after[0]);
}

TEST_F(NavigatorCommands, StateParametersHistoryAndUnknownCommands) {
    engine_.CurrentDb = "KVCAT";
    engine_.SelectedValues.Append("1");
    // Command 9 sets the defaults and forwards ACTION to the host. After the database changes to
    // VUZ, the selection is expected empty.
    open("KVORN:9?DBNAME_DEFAULT=VUZ&PFTNAME_DEFAULT=brief&CHECKPFT=sel&ACTION=2");
    EXPECT_EQ(engine_.CurrentDb, "VUZ");
    EXPECT_TRUE(engine_.SelectedValues.IsEmpty());
    EXPECT_EQ(engine_.DefaultFormat, "brief");
    EXPECT_EQ(engine_.SelectionFormat, "sel");
    EXPECT_EQ(host_.actions, std::vector<int>{2});
    // ACTION=7 reaches no host action, so the list keeps its single entry.
    EXPECT_EQ(open("KVORN:9?ACTION=7").kind, TNavigatorOutcome::Nothing);
    EXPECT_EQ(host_.actions.size(), 1u);

    // Unknown commands show an empty page with their top and bottom parts; a
    // new check name clears the selection.
    engine_.SelectedValues.Append("2");
    // Command 77 is unknown, yet it is shown with its top format, and its CHECKNAME replaces the
    // check name and empties the selection.
    const QString unknown = page("KVORN:77,,KVCAT?TOPPFTNAME=webtop&CHECKNAME=CHK");
    EXPECT_TRUE(unknown.startsWith(u"<html><head><title>Поиск")) << unknown.toStdString();
    EXPECT_EQ(engine_.CheckName, "CHK");
    EXPECT_TRUE(engine_.SelectedValues.IsEmpty());
    // A command that is not a number gives an empty page.
    EXPECT_TRUE(page("KVORN:abc").isEmpty());
}

TEST_F(NavigatorCommands, FreeParametersTravelInTheServerFormat) {
    // FREEPARn lands in field 1100+n, so FREEPAR0 goes to 1100 and FREEPAR3 to 1103.
    engine_.RouteCommand("KVORN:1,,KVCAT,webrec,@1?FREEPAR0=a b&FREEPAR3=Я", {});
    const QString shown = engine_.ExecuteNavigatorCommand().page;
    // The free fields travel percent-encoded inside &uf('+9…'), followed by the format name
    // between \x1C and \x1D.
    EXPECT_EQ(engine_.ServerFormatText(),
              "&uf('+7'),&uf('+991100%23a%20b%0D%0A1103%23%D0%AF%0D%0A'),\x1C"
              "webrec\x1D");
    EXPECT_TRUE(shown.contains(u"Математический анализ")) << shown.toStdString();
    TStringList record;
    InitNewRecord(record);
    engine_.FillNavigatorVirtualRecord(record);
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1100, 1), ""), "a b");
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1103, 1), ""), "Я");
    // The virtual record also carries the database in 1000 and the format in 1012.
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1000, 1), ""), "KVCAT");
    EXPECT_EQ(GetFieldValue(record, FindFieldOccurrence(record, 1012, 1), ""), "webrec");
    // Without free parameters the format is named.
    engine_.RouteCommand("KVORN:1,,KVCAT,webrec,@1", {});
    engine_.ExecuteNavigatorCommand();
    EXPECT_EQ(engine_.ServerFormatText(), "@webrec");
}

TEST_F(NavigatorCommands, PlugInsLoadOnlyFromTheSettings) {
    TNavigatorSettings settings;
    // The engine's own settings start with no plug-in libraries, so the first call is refused
    // before anything is loaded.
    TNavigatorEngine engine(host_, settings);
    const std::string call =
        "KVORN:11?USERDLLNAME=*" KV_NAVIGATOR_PLUGIN "&USERFUNCTIONNAME=Page&USERDATA=abc";
    // Not listed: refused without loading.
    engine.RouteCommand(call, {});
    EXPECT_EQ(engine.ExecuteNavigatorCommand().kind, TNavigatorOutcome::Nothing);
    ASSERT_EQ(msgbox::shown().size(), 1);
    EXPECT_TRUE(msgbox::shown().back().text.endsWith(u" - DLL not found"));

    // The listed name is upper-cased; the call's lowercase name with its leading "*" is then
    // accepted.
    settings.pluginLibraries.Append(cp1251UpperCase(KV_NAVIGATOR_PLUGIN));
    engine.RouteCommand(call, {});
    const TNavigatorOutcome shown = engine.ExecuteNavigatorCommand();
    EXPECT_EQ(shown.kind, TNavigatorOutcome::ShowPage);
    EXPECT_EQ(shown.page, u"<p>plug-in: abc</p>");
    engine.RouteCommand("KVORN:11?USERDLLNAME=" KV_NAVIGATOR_PLUGIN "&USERFUNCTIONNAME=Silent", {});
    // A function that returns no page and an unknown function both give Nothing; only the unknown
    // one shows a message.
    EXPECT_EQ(engine.ExecuteNavigatorCommand().kind, TNavigatorOutcome::Nothing);
    engine.RouteCommand("KVORN:11?USERDLLNAME=" KV_NAVIGATOR_PLUGIN "&USERFUNCTIONNAME=Nope", {});
    EXPECT_EQ(engine.ExecuteNavigatorCommand().kind, TNavigatorOutcome::Nothing);
    EXPECT_EQ(msgbox::shown().back().text, u"Nope - Function not found");
}

// No library and a function "0": the value is picked through OK. The OK
// action sees it ticked once; afterwards only a value the command added
// itself leaves the selection again, and the page's check boxes follow.
TEST(NavigatorPick, PickedValueRunsOkAndLeavesTheUsersTicks) {
    const struct {
        const char *name;
        std::vector<std::string> before;
    } cases[] = {
        {"nothing ticked", {}},
        {"another value ticked", {"7"}},
        {"the value ticked", {"42"}},
        {"the value ticked among others", {"7", "42", "9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNavigatorHost host;
        TNavigatorEngine engine(host);
        host.selection = &engine.SelectedValues;
        for (const auto &value : c.before)
            engine.SelectedValues.Append(value);
        const TStringList before = engine.SelectedValues;
        // Function "0" with no library picks USERDATA 42 and runs the host's OK action.
        engine.RouteCommand("KVORN:11?USERFUNCTIONNAME=0&USERDATA=42", {});
        EXPECT_EQ(engine.ExecuteNavigatorCommand().kind, TNavigatorOutcome::Nothing);
        ASSERT_EQ(host.okSelections.size(), 1u);
        const TStringList &atOk = host.okSelections[0];
        // At OK, 42 appears exactly once, even when the user had already ticked it.
        EXPECT_EQ(std::count_if(atOk.begin(), atOk.end(),
                                [](const auto &item) { return item.text == "42"; }),
                  1);
        // Afterwards the selection equals what the user had ticked before, and the synced check
        // boxes show the same list.
        EXPECT_EQ(engine.SelectedValues.Text(), before.Text());
        EXPECT_EQ(host.synced.Text(), engine.SelectedValues.Text());
    }
}

TEST(NavigatorOk, PickedValuesAreCheckedAndJoined) {
    FakeNavigatorHost host;
    TNavigatorEngine engine(host);
    TStringList values;
    // OkValues returns 1252 when nothing is selected and 1253 for two values while AllowMultiple
    // is off.
    EXPECT_EQ(engine.OkValues("", values), 1252);
    engine.SelectedValues.Append("a");
    engine.SelectedValues.Append("b");
    EXPECT_EQ(engine.OkValues("", values), 1253);
    engine.AllowMultiple = true;
    const std::pair<const char *, const char *> joins[] = {
        {"R,", "a,b"}, {"D[|]", "[a][b]"}, {"D<", "<a<b"}, {"L^A", "^Aa^Ab"}, {"X", "ab"}};
    for (const auto &[format, joined] : joins) {
        ASSERT_EQ(engine.OkValues(format, values), 0);
        ASSERT_EQ(values.Count(), 1);
        EXPECT_EQ(values[0], joined) << format;
    }
    // An empty format keeps the values apart: two entries.
    EXPECT_EQ(engine.OkValues("", values), 0);
    EXPECT_EQ(values.Count(), 2);
}

} // namespace
