// The universal function: the dispatcher's conventions and the text, menu,
// setting, status and plug-in codes, each a format over the fixture record.
#include "FormatFixture.h"
#include "MenuFiles.h"
#include "common/Codecs.h"
#include "common/IniFile.h"
#include "common/MessageBox.h"
#include "common/RecordList.h"
#include "format/FormatRunner.h"
#include "format/UniversalFunctions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

namespace {

using Universal = MenuFilesFormatTest;

// Each pair is a format run over the fixture record and the whole output it must give; the rows
// cover how codes are looked up, how the argument is trimmed and what names other than the
// universal function give.
TEST_F(Universal, DispatcherConventions) {
    expectRows({
        // Code characters in any case; the rest of the argument as written.
        {"&uf('+d')", "IBIS"},
        {"&unifor('9a\"B\"c')", "aBc"},
        {"&UF('e3a b')", "a b"},
        {"&uf('+rA.b.C')", "A.b"},
        // CR and LF at the end of the argument are cut.
        {"&uf('9ab'#)", "ab"},
        // Codes that are not in the tables give nothing.
        {"'<'&uf('~x')&uf('+Y')&uf('+')&uf('')'>'", "<>"},
        {"'<'&uf('3a')&uf('+1U1')'>'", "<>"},
        // Other names give nothing; UMARCI is its own function.
        {"'<'&foo('9ab')'>'", "<>"},
    });
}

TEST_F(Universal, ServerOnlyCodesHandTheFormatOver) {
    // Each code whatever follows it, its first character in either case.
    for (const char *code :
         {"&",   "2",   "4",   "6",   "7",   "8",   "@",   "d",   "J",   "l",
          "+*",  "+?",  "+@",  "+p",  "+~",  "++c", "+3A", "+3c", "+3F", "+3G",
          "+3J", "+3S", "+9?", "+9a", "+9B", "+9E", "+9L", "+9N", "+9P", "+9y"}) {
        // Every listed code gives an empty output and kFmtNeedsServer, even with the literal 'x'
        // written before it: the output so far is dropped, unlike a failed conversion, which keeps
        // it.
        const std::string format = std::string("'x'&uf('") + code + "abc')";
        int code0 = 0;
        EXPECT_EQ(run(format, &code0), "") << format;
        EXPECT_EQ(code0, kFmtNeedsServer) << format;
    }
}

// A server that runs formats with this formatter gives the server-only codes
// handlers of its own.
void sumOfTheQuery(TUniversalCall &call) {
    // Answers 42 only when the text after the code reaches the handler exactly as written, commas,
    // bars and carets included; any other text gives a question mark.
    SetUniversalOutput(std::string(call.rest()) == "VUZ,|?A-|,v68^z" ? "42" : "?");
}

TEST_F(Universal, ServerRegistersItsOwnHandlers) {
    // A one-character code with a handler of its own is dispatched to it like the built-in codes.
    RegisterUniversalCode("D", sumOfTheQuery);
    EXPECT_EQ(run("&uf('DVUZ,|?A-|,v68^z')"), "42");
    // Marking the same code server-only wins over its handler: the run now stops with
    // kFmtNeedsServer and an empty output.
    RegisterServerOnlyCode("D");
    int code = 0;
    EXPECT_EQ(run("&uf('DVUZ,|?A-|,v68^z')", &code), "");
    EXPECT_EQ(code, kFmtNeedsServer);
}

// R takes a digit count; 0 and 10 make the conversion fail, so 'after' is never written and only
// 'before' remains.
TEST_F(Universal, FailedConversionEndsTheRunWithTheOutputSoFar) {
    int code = 0;
    EXPECT_EQ(run("'before'&uf('R0')'after'", &code), "before");
    EXPECT_EQ(code, kFmtFunctionFailed);
    EXPECT_EQ(run("'before'&uf('R10')'after'", &code), "before");
    EXPECT_EQ(code, kFmtFunctionFailed);
}

TEST_F(Universal, SharedOutputGrowsItsCapacity) {
    SetUniversalCapacity(10);
    SetUniversalOutput("0123456789");
    // Storing 10 characters at capacity 10 grows the capacity by the output's length plus 32000:
    // 10 + 10 + 32000 = 32020.
    EXPECT_EQ(UniversalCapacity(), 10 + 10 + 32000);
    // Twelve characters still fit in 32020, so appending leaves the capacity as it is.
    AppendUniversalOutput("ab");
    EXPECT_EQ(UniversalOutput(), "0123456789ab");
    EXPECT_EQ(UniversalCapacity(), 32020);
    SetUniversalCapacity(-40000);
    SetUniversalOutput("abc");
    // The same growth from -40000 gives 3 - 40000 + 32000 = -7997, still below the output's
    // length, so nothing is stored.
    EXPECT_EQ(UniversalCapacity(), 3 - 40000 + 32000);
    EXPECT_EQ(UniversalOutput(), "");
}

// $ gives the upper-case hex MD5 digest of the rest; = and : compare a pattern with * and ?
// against a text, the character after = choosing the separator; W says whether the first item is
// in the list after it, ignoring case and honouring ranges such as a1-a3; +B sums the character
// codes, 97 + 98 = 195 for ab; +\0 doubles backslashes and +\1 halves them; a missing second part
// gives nothing.
TEST_F(Universal, TextCodes) {
    expectRows({
        {"&uf('$abc')", "900150983CD24FB0D6963F7D28E17F72"},
        {"&uf('$')", "D41D8CD98F00B204E9800998ECF8427E"},
        {"&uf('=/ab*/abc')", "1"},
        {"&uf('=/a?c/abd')", "0"},
        {"&uf('=/a?d/abd')", "1"},
        {"&uf('=/abc/ab')", "0"},
        {"'<'&uf('=/abc')'>'", "<>"},
        {"&uf('=;Ив;Иванов')", "1"},
        {"&uf(':1.*.3.4#1.2.3.4')", "1"},
        {"&uf(':1.*.3.4#1.2.5.4')", "0"},
        {"'<'&uf(':1.*.3.4')'>'", "<>"},
        {"&uf('E3a b')", "a b"},
        {"&uf('E1a b c')", "a"},
        {"&uf('E0a b')", "a b"},
        {"&uf('F1a b c')", "b c"},
        {"'<'&uf('F5a b')&uf('F0a b')'>'", "<>"},
        {"&uf('QАБВ Abc')", "абв abc"},
        {"&uf('W','b,a,B,c')", "1"},
        {"&uf('Wб,А,Б')", "1"},
        {"&uf('Wa2,a1-a3')", "1"},
        {"&uf('Wx,a,b')", "0"},
        {"&uf('Wab')", "0"},
        {"&uf('X<a>b<c>d<e')", "bd<e"},
        {"&uf('++Aab Cd Efgh')", "Cd Efgh"},
        {"&uf('++Aab Cdж Efgh')", "Efgh"},
        {"&uf('++Ax Мир и')", "Мир и"},
        {"'<'&uf('++Ax Мир')&uf('++Aабвг')'>'", "<>"},
        {"&uf('+Bab')", "195"},
        {"&uf('+I|0c:\\x|text')", "{\\v \x1A|0c:\\\\x|}text{\\v \x1B}"},
        {"&uf('+I|1c:\\x|text')", "{\\v \x1A|1c:\\x|}text{\\v \x1B}"},
        {"'<'&uf('+I|ab')&uf('+I|a')'>'", "<>"},
        {"&uf('+Ra.b.c')", "a.b"},
        {"'<'&uf('+Rabc')'>'", "<>"},
        {"&uf('+S0',v22)", "The Kunst"},
        {"&uf('+S1',v22)", "Der Kunst"},
        {"&uf('+S2',v22)", "Der=The Kunst"},
        {"&uf('+S1',v21)", "€The‰ art"},
        {"&uf('+S0<a<b=c>>')", "c>"},
        {"&uf('+Z0\xC0\xE0z')", "\x80\xA0z"},
        {"&uf('+Z1\x80\xA0z')", "\xC0\xE0z"},
        {"'<'&uf('+Z2abc')&uf('+Z0')'>'", "<>"},
        {"&uf('+\\0a\\b')", "a\\\\b"},
        {"&uf('+\\1a\\\\b')", "a\\b"},
        {"'<'&uf('+\\0')'>'", "<>"},
    });
    // R gives random digits, so only their form is checked: six digits with no count or a
    // non-numeric one, and one digit from 0 to 8 for R1.
    const std::regex sixDigits("[0-9]{6}");
    const std::regex oneDigit("[0-8]");
    EXPECT_TRUE(std::regex_match(run("&uf('R')"), sixDigits));
    EXPECT_TRUE(std::regex_match(run("&uf('Rx')"), sixDigits));
    EXPECT_TRUE(std::regex_match(run("&uf('R1')"), oneDigit));
}

TEST_F(Universal, MenusSettingsAndFiles) {
    TIniFile ini;
    TStringList iniLines;
    // KEY's value is in the single-byte code page; RAW's value starts with '!' and comes back
    // unchanged.
    iniLines.SetText("[MAIN]\nKEY=\xE7\xED\xE0\xF7\nRAW=!as is\n");
    ini.SetStrings(iniLines);
    expectRows({
        {"&uf('Km.mnu|a')", "Alpha"},
        {"&uf('Km.mnu!A')", "Alpha"},
        {"'<'&uf('Km.mnu|A')&uf('Km.mnu')&uf('Knone.mnu|a')'>'", "<>"},
        {"&uf('Km.mnu\\б')", "Бета"},
        {"&uf('+Om.mnu|a')", "Alpha\rAlpha2"},
        {"&uf('kM.MNU|b')", "Beta"},
        // Without settings every key gives its default.
        {"&uf('IMAIN,KEY,деф')", "деф"},
    });
    // With settings attached, section and key match in either case, a missing key falls back to
    // the default, and a missing default gives nothing.
    Formatter().ini = &ini;
    expectRows({
        {"&uf('IMAIN,KEY,деф')", "знач"},
        {"&uf('Imain,key,деф')", "знач"},
        {"&uf('IMAIN,RAW,x')", "!as is"},
        {"&uf('IMAIN,NONE,деф')", "деф"},
        {"'<'&uf('IMAIN,KEY')'>'", "<>"},
    });
    // Detached again so the file rows below run without settings.
    Formatter().ini = nullptr;
    // +5T gives a file's lines and +5F a menu's explanations, one per repetition of the group; an
    // unknown letter or a missing file gives nothing.
    expectRows({
        {"&uf('+5Tlist.txt')", "one"},
        {"&uf('+5flist.txt')", "one"},
        {"(&uf('+5Tlist.txt'),'|')", "one|two||"},
        {"&uf('+5Tm.mnu')", "a"},
        {"&uf('+5Fm.mnu')", "Alpha"},
        {"(&uf('+5Fm.mnu'),'|')", "Alpha|Beta|Alpha2|Бета||"},
        {"'<'&uf('+5Xm.mnu')&uf('+5Tnone.txt')'>'", "<>"},
    });
}

TEST_F(Universal, NumberRangesWithMonthNames) {
    expectRows({
        {"&uf('V1-3,5')", "1,2,3,5"},
        // "U" wants the record's language; "V" works without it.
        {"'<'&uf('U1,2,3')'>'", "<>"},
    });
    // Field 101 gives the record's language, which U needs; jzmnth.mnu pairs each language name
    // with its month file, and the lower-case rus still finds the RUS entry.
    AddField(record, 101, 0, "rus");
    files.files["jzmnth.mnu"] = "eng\nmonths_en.txt\nRUS\nmonths_ru.txt\n*****\n";
    files.files["months_ru.txt"] = "\xFF\xED\xE2\n\xF4\xE5\xE2\n\xEC\xE0\xF0\n\xE0\xEF\xF0\n";
    expectRows({
        {"&uf('U1,2,3,5')", "1-3,5"},
        {"&uf('Vянв-мар')", "янв,фев,мар"},
        {"&uf('Uянв,фев,мар')", "янв-мар"},
    });
    // The language's month file missing: an empty month list, so a month
    // range matches no month and stands before the plain texts.
    files.files.erase("months_ru.txt");
    expectRows({{"&uf('Vx, янв-мар')", "янв-мар,x"}});
}

// ++0 gives each field's value with its subfield marks turned into spaces, +4 walks the fields by
// tag, value or number, and +6 with a digit tests one status flag.
TEST_F(Universal, RecordHeadAndStatus) {
    expectRows({
        {"&uf('+0')",
         "0\r\n12#0\r\n0#1\r\n10#first\r\n10#second\r\n10#third\r\n200#^aTitle^eSub\r\n"
         "700#^aИванов^bИ.И.\r\n20#12.5\r\n21#<The> art\r\n22#<Der=The> Kunst\r\n"
         "30#1, 2.5; -1\r\n40#2\r\n40#3\r\n910#^b2\r\n910#^c3^aX\r\n"},
        {"&uf('++0')", "first\r\nsecond\r\nthird\r\n Title Sub\r\n Иванов И.И.\r\n12.5\r\n"
                       "<The> art\r\n<Der=The> Kunst\r\n1, 2.5; -1\r\n2\r\n3\r\n 2\r\n 3 X\r\n"},
        {"&uf('+4T0')&uf('+4F0')&uf('+4N0')", "10first1"},
        {"(&uf('+4T0'),'|')", "10|10|10|200|700|20|21|22|30|40|40|910|910||"},
        {"(&uf('+4N1'),'|')", "1|2|3|6|7|8|9|10|11|4|5|12|13||"},
        {"'<'&uf('+4T')&uf('+4X0')'>'", "<>"},
        {"&uf('+6')&uf('+60')&uf('+61')&uf('+62')&uf('+63')", "11010"},
        {"'<'&uf('+69')'>'", "<>"},
        {"&uf('+D')", "IBIS"},
    });
    // Deleted, locked and not actualized at once: +6 and +62 turn from 1 to 0 and +63 from 0 to 1.
    record.Put(1, std::to_string(kStatusDeleted | kStatusLocked | kStatusNotActualized));
    expectRows({{"&uf('+6')&uf('+62')&uf('+63')", "001"}});
    TStringList empty;
    // An empty record makes +61 answer 1, where the fixture record gave 0.
    record = empty;
    expectRows({{"&uf('+61')", "1"}});
}

TEST_F(Universal, PluginIsLoadedOnceAndGrownWhileItAsksForRoom) {
    const std::string library = KV_TEST_PLUGIN;
    expectRows({
        {("&uf('+8" + library + ",Echo,abc')").c_str(), "echo:abc"},
        // A leading "*" loads the same name without it.
        {("&uf('+8*" + library + ",Echo,x,y')").c_str(), "echo:x,y"},
        {("'<'&uf('+8" + library + ",Missing,abc')'>'").c_str(), "<>"},
        {"'<'&uf('+8/no/such/library.so,Echo,abc')&uf('+8nocomma')'>'", "<>"},
        // An exception inside the function leaves no output.
        {("'<'&uf('+8" + library + ",Throws,abc')'>'").c_str(), "<>"},
    });
    // GrowTwice returns -1 on its first two calls; each such call grows the shared capacity, 64000
    // in all, so the third call sees that size and the capacity keeps it afterwards.
    const int capacity = UniversalCapacity();
    EXPECT_EQ(run("&uf('+8" + library + ",GrowTwice,')"),
              "calls=3 size=" + std::to_string(capacity + 64000));
    EXPECT_EQ(UniversalCapacity(), capacity + 64000);
}

// Does nothing; only its registration matters to the threads below.
void answersNothing(TUniversalCall &) {}

// Formats run on several threads (the test server runs them on its own):
// registrations, code lookups and plug-in loads at the same time leave the
// code table and the plug-in cache whole.
TEST_F(Universal, CodeTableAndPluginCacheServeSeveralThreads) {
    const std::string library = KV_TEST_PLUGIN;
    std::atomic<int> wrong{0};
    const auto work = [&](int id) {
        const TStringList own = formatFixtureRecord();
        for (int i = 0; i < 300; ++i) {
            // Unique per thread and round, so every registration and every missing-library load is
            // new to the code table and the plug-in cache.
            const std::string name = std::to_string(id) + "_" + std::to_string(i);
            // Codes of more than three characters are never looked up.
            RegisterUniversalCode("ZZ" + name, answersNothing);
            TStringList lines;
            // Each round expects IBIS from +D, nothing from the missing library, then the
            // plug-in's echo; any other text counts as wrong.
            FormatRecordLocal(own, "IBIS",
                              "!&uf('+D')&uf('+8/no/such/lib" + name + ".so,f,x')&uf('+8" +
                                  library + ",Echo,a')",
                              lines);
            if (lines.Text() != "IBISecho:a\r\n")
                ++wrong;
        }
    };
    // Both threads register, look up and load at the same time.
    std::thread first(work, 1);
    std::thread second(work, 2);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(Universal, StartProgramDoesNotWait) {
    msgbox::resetForTest();
    // A program that cannot start shows one message box and writes nothing into the output.
    EXPECT_EQ(run("'<'&uf('+2/no/such/program')'>'"), "<>");
    ASSERT_EQ(msgbox::shown().size(), 1u);
    msgbox::resetForTest();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string out = dir.filePath("started").toStdString();
    // The run returns without waiting for the shell, which writes the file later, so the test
    // polls for it every 20 ms for up to 10 seconds.
    EXPECT_EQ(run("'<'&uf('+2/bin/sh -c \"echo ran > " + out + "\"')'>'"), "<>");
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(out)) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(out)));
}

} // namespace
