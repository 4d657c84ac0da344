/*
 * Checks how KVORN navigator addresses are parsed into ordered name/value parameters, how form
 * bodies add to them, how configured settings rename them, how groups are looked up, and how a
 * navigation address is routed. The parse helper runs ParseNavigatorLink with default settings and
 * flattens the result into pairs, so each table row compares order and duplicates exactly. The
 * settings test loads configured names and then loads empty files again, which brings the default
 * names back for later tests.
 */
#include "viewer/NavigatorLink.h"
#include "tests/viewer/NavigatorFixture.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs keep the stored order, so a repeated name, as in the I21DBN row, shows as two entries.
// currentDb defaults to KVCAT, and it is what fills I21DBN for path 10 when the address leaves the
// database empty.
Pairs parse(std::string_view address, std::string_view post = {},
            const std::string &currentDb = "KVCAT") {
    TNavigatorParams params;
    ParseNavigatorLink(address, post, currentDb, TNavigatorSettings(), params);
    Pairs pairs;
    for (int i = 0; i < params.Count(); ++i)
        pairs.emplace_back(params.Name(i), params.Value(i));
    return pairs;
}

struct LinkCase {
    const char *address;
    Pairs expected;
};

// Reading the command 3 rows: paths 0 and 1 give an empty I21DBN even when a database is written
// (X), and keep the rest of the address as the file name, commas included. Path 10 takes only the
// next field as the file name, dropping x, and falls back to the current database. Path 12 keeps
// the written VUZ and joins 5,2 into the file name.
const LinkCase kLinks[] = {
    {"KVORN:1,,KVCAT,brief,K=ABC",
     {{"C21COM", "1"}, {"I21DBN", "KVCAT"}, {"PFTNAME", "brief"}, {"KEY", "K=ABC"}}},
    {"KVORN:2?S21STR=a%20b&S21P01=0", {{"C21COM", "2"}, {"S21STR", "a b"}, {"S21P01", "0"}}},
    {"KVORN:3,0,,menu.mnu",
     {{"C21COM", "3"}, {"PATH", "0"}, {"I21DBN", ""}, {"FILENAME", "menu.mnu"}}},
    {"KVORN:3,1,X,a,b", {{"C21COM", "3"}, {"PATH", "1"}, {"I21DBN", ""}, {"FILENAME", "a,b"}}},
    {"KVORN:3,10,,a.txt,x",
     {{"C21COM", "3"}, {"PATH", "10"}, {"I21DBN", "KVCAT"}, {"FILENAME", "a.txt"}}},
    {"KVORN:3,12,VUZ,5,2",
     {{"C21COM", "3"}, {"PATH", "12"}, {"I21DBN", "VUZ"}, {"FILENAME", "5,2"}}},
    // A path that is no number, or one of no known form, adds nothing more.
    {"KVORN:3,x,KVCAT,a.txt", {{"C21COM", "3"}}},
    {"KVORN:3,7,KVCAT,a.txt", {{"C21COM", "3"}, {"PATH", "7"}}},
    {"KVORN:0,,http://host/a,b?x=1", {{"C21COM", "0"}, {"URL", "http://host/a,b"}, {"x", "1"}}},
    {"KVORN:0,", {{"C21COM", "0"}}},
    // A query name equal to a comma field comes after it: the first one wins.
    {"KVORN:1,,KVCAT,brief?I21DBN=VUZ",
     {{"C21COM", "1"}, {"I21DBN", "KVCAT"}, {"PFTNAME", "brief"}, {"I21DBN", "VUZ"}}},
    // No command, a command that is no number, a negative one: no C21COM.
    {"KVORN:?C21COM=1&RELOAD=1", {{"C21COM", "1"}, {"RELOAD", "1"}}},
    {"KVORN:one,,KVCAT", {{"I21DBN", "KVCAT"}}},
    {"KVORN:-1,,KVCAT,f", {{"I21DBN", "KVCAT"}, {"PFTNAME", "f"}}},
    {"KVORN:", {}},
    {"kvorn:1", {{"C21COM", "1"}}},
    // Broken %-escapes stay as written; "+" is dropped; "&" in the head is a line break.
    {"KVORN:1,,KV%ZZ,%4,K=%41%2",
     {{"C21COM", "1"}, {"I21DBN", "KV%ZZ"}, {"PFTNAME", "%4"}, {"KEY", "K=A%2"}}},
    {"KVORN:1,,KVCAT,f,a+b&c",
     {{"C21COM", "1"}, {"I21DBN", "KVCAT"}, {"PFTNAME", "f"}, {"KEY", "ab\r\nc"}}},
    // Query lines without "=" are skipped; an encoded line break splits a value.
    {"KVORN:5?junk&A=1=2&B=x%0Ay", {{"C21COM", "5"}, {"A", "1=2"}, {"B", "x"}}},
};

TEST(NavigatorLink, AddressesGiveTheirParameters) {
    for (const LinkCase &c : kLinks)
        EXPECT_EQ(parse(c.address), c.expected) << c.address;
}

TEST(NavigatorLink, FormBodiesGiveOneParameterPerOneLineField) {
    EXPECT_EQ(
        parse("KVORN:6,,KVCAT,f", multipartBody({{"ENTRY_MFN", "0"}, {"200R21STR", "^AТитул"}})),
        (Pairs{{"C21COM", "6"},
               {"I21DBN", "KVCAT"},
               {"PFTNAME", "f"},
               {"ENTRY_MFN", "0"},
               {"200R21STR", "^AТитул"}}));
    // The navigator's placeholder body and a body of too few lines give nothing.
    EXPECT_EQ(parse("KVORN:9", "?\r\n"), (Pairs{{"C21COM", "9"}}));
    EXPECT_EQ(parse("KVORN:9", "a\r\nb\r\nc"), (Pairs{{"C21COM", "9"}}));
    // A two-line value shifts the grouping: the second field is lost.
    EXPECT_EQ(parse("KVORN:9", multipartBody({{"A", "x\r\ny"}, {"B", "z"}})),
              (Pairs{{"C21COM", "9"}, {"A", "x"}}));
}

// The five pairs are C21COM, I21DBN, PFTNAME, KEY and Q, so indexes 3 and 4 are the two
// 200000-character values, which must come through at full length.
TEST(NavigatorLink, HugeParametersAreKeptWhole) {
    const std::string big(200000, 'x');
    const Pairs pairs = parse("KVORN:1,,KVCAT,f," + big + "?Q=" + big);
    ASSERT_EQ(pairs.size(), 5u);
    EXPECT_EQ(pairs[3].second.size(), big.size());
    EXPECT_EQ(pairs[4].second.size(), big.size());
}

// Settings are global: LoadNavigatorSettings replaces them and NavigatorSettings() returns them.
// The command stored under the configured name CMD is found as cmd, so this lookup ignores case.
// MODTAG_DBNAME, left unconfigured, keeps 1000.
TEST(NavigatorLink, ConfiguredNamesReplaceTheDefaults) {
    TIniFile ini;
    ini.WriteString("Navigator", "PARNAME_COMMAND", "CMD");
    ini.WriteString("Navigator", "PARNAME_DBNAME", "DB");
    ini.WriteString("Navigator", "MODTAG_LIST", "2004");
    LoadNavigatorSettings(ini, TIniFile());
    TNavigatorParams params;
    ParseNavigatorLink("KVORN:1,,VUZ", {}, "", NavigatorSettings(), params);
    EXPECT_EQ(params.GetNavigatorParam("cmd"), "1");
    EXPECT_EQ(params.GetNavigatorParam("db"), "VUZ");
    EXPECT_EQ(NavigatorSettings().Tag("MODTAG_LIST"), 2004);
    EXPECT_EQ(NavigatorSettings().Tag("MODTAG_DBNAME"), 1000);
    // Reloading from empty ini files restores the default names, checked here for COMMAND, so
    // other tests do not see CMD or DB.
    LoadNavigatorSettings(TIniFile(), TIniFile());
    EXPECT_EQ(NavigatorSettings().Name("COMMAND"), "C21COM");
}

TEST(NavigatorLink, GroupsAreFoundByPartOfTheirName) {
    TNavigatorParams params;
    ParseNavigatorLink("KVORN:2?AS21STR=x&S21P01=1&BS21STR=y", {}, "", TNavigatorSettings(),
                       params);
    std::string value, prefix;
    // The search counts matches from 1: AS21STR is first and BS21STR second. It returns the value
    // and the part of the name before the match, here y and B.
    ASSERT_TRUE(params.GetNavigatorParamGroup("S21STR", 2, value, prefix));
    EXPECT_EQ(value, "y");
    EXPECT_EQ(prefix, "B");
    // Asking past the last match returns false and clears both outputs, which still held y and B.
    EXPECT_FALSE(params.GetNavigatorParamGroup("S21STR", 3, value, prefix));
    EXPECT_TRUE(value.empty() && prefix.empty());
    // The group search is case-sensitive, unlike GetNavigatorParam on the next line.
    EXPECT_FALSE(params.GetNavigatorParamGroup("s21str", 1, value, prefix));
    EXPECT_EQ(params.GetNavigatorParam("s21p01"), "1");
}

TEST(NavigatorLink, NavigationsAreRouted) {
    std::string path;
    // A kvornFile address hands its local path back through the optional second argument, with the
    // space kept. Bare about:blank passes, while an empty fragment asks for post-processing. The
    // KVORN scheme is matched in any letter case, but only with its colon.
    EXPECT_EQ(RouteNavigation("kvornFile:/tmp/a b.pdf", &path), TNavigationRoute::LocalFile);
    EXPECT_EQ(path, "/tmp/a b.pdf");
    EXPECT_EQ(RouteNavigation("about:blank"), TNavigationRoute::Pass);
    EXPECT_EQ(RouteNavigation("about:blank#"), TNavigationRoute::PostProcess);
    EXPECT_EQ(RouteNavigation("about:blank#x"), TNavigationRoute::Ordinary);
    EXPECT_EQ(RouteNavigation("Kvorn:1,,KVCAT"), TNavigationRoute::Command);
    EXPECT_EQ(RouteNavigation("KVORN"), TNavigationRoute::Ordinary);
    EXPECT_EQ(RouteNavigation("https://example.org/"), TNavigationRoute::Ordinary);
}

} // namespace
