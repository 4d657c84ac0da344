// The one routine both editions' subfield editors and table inputs read and
// build an occurrence with: what each row shows, and the occurrence built
// back from the rows against the text they were filled from.
#include "entry/OccurrenceRows.h"

#include <gtest/gtest.h>

namespace {

TEST(OccurrenceRows, RowsShowTheirSubfieldsInTurn) {
    struct Case {
        std::vector<std::string> codes;
        std::string occurrence;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"*", "a", "b"}, "Введение^aX^bY", {"Введение", "X", "Y"}},
        {{"*"}, "Всё", {"Всё"}},
        // The k-th row of a code shows the k-th subfield of that code.
        {{"a", "a", "a"}, "^aX^bQ^aY", {"X", "Y", ""}},
        // Upper case first, as a single row has always read it.
        {{"a", "a"}, "^ax^AY", {"Y", "x"}},
        // A second "*" row and a row without a code show nothing.
        {{"*", "*", ""}, "T^aX", {"T", "", ""}},
        // A Cyrillic code in the other case.
        {{"\xE4"}, "^Дстарое", {"старое"}},
        // A code the 8-bit code page lacks is no "?" subfield.
        {{"?", "a"}, "^中X^aY^?Q", {"Q", "Y"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OccurrenceRowValues(c.codes, c.occurrence), c.shown) << c.occurrence;
}

TEST(OccurrenceRows, BuildingBackLosesInventsAndDoublesNothing) {
    struct Case {
        const char *what;
        std::vector<std::string> codes;
        std::string original;
        std::vector<std::string> values;
        std::string built;
    };
    const Case cases[] = {
        {"unchanged rows give the occurrence back byte for byte",
         {"A", "*"},
         "txt^A1^Zkeep",
         {"1", "txt"},
         "txt^A1^Zkeep"},
        {"a subfield no row shows stays, after the rows",
         {"A"},
         "txt^A1^Zkeep^Bb",
         {"2"},
         "txt^A2^Zkeep^Bb"},
        {"the introduction comes first whatever the column of its row",
         {"a", "*"},
         "",
         {"y", "x"},
         "x^ay"},
        {"an emptied introduction row removes the introduction",
         {"*", "a"},
         "Intro^aA^bB",
         {"", "A2"},
         "^aA2^bB"},
        {"rows of one code each keep their own subfield",
         {"a", "a"},
         "^aX^aY",
         {"X", "Y2"},
         "^aX^aY2"},
        {"a subfield beyond the rows of its code stays", {"a"}, "^aX^aY", {"X2"}, "^aX2^aY"},
        {"an occurrence of subfields no row shows stays when nothing changed",
         {"a", "b"},
         "^qHIDDEN",
         {"", ""},
         "^qHIDDEN"},
        {"emptying every row keeps what no row shows", {"a", "b"}, "^a1^qH", {"", ""}, "^qH"},
        {"emptying every row of a wholly shown occurrence leaves nothing",
         {"*", "a", "b"},
         "T^a1^b2",
         {"", "", ""},
         ""},
        {"a changed value stays in its place between repeated codes",
         {"a", "a", "b"},
         "^aX^bY^aZ",
         {"X", "Z", "Y2"},
         "^aX^bY2^aZ"},
        {"the original's order holds whatever the rows' order",
         {"b", "a"},
         "^a1^q2^b3",
         {"4", "1"},
         "^a1^q2^b4"},
        {"empty subfields and a bare mark stay where they were",
         {"a", "b", "c"},
         "^a^^b1^c",
         {"", "2", ""},
         "^a^^b2^c"},
        {"an emptied subfield goes, only added ones go after",
         {"a", "b", "c"},
         "^a1^zH^b2",
         {"", "2", "3"},
         "^zH^b2^c3"},
        {"a subfield taken by a row keeps the case of its code",
         {"A", "b"},
         "^a1^B2",
         {"1", "3"},
         "^a1^B3"},
        {"a Cyrillic code keeps its case", {"\xE4"}, "^Дстарое^eE", {"новое"}, "^Дновое^eE"},
        {"a new occurrence is its rows", {"A", "B"}, "", {"1", ""}, "^A1"},
        {"a value holding a mark of its own keeps it", {"a"}, "", {"X^qZ"}, "^aX^qZ"},
        {"a missing value counts as empty", {"a", "b"}, "^a1^b2", {"1"}, "^a1"},
        {"a \"?\" row leaves a subfield whose code the code page lacks alone",
         {"?"},
         "^中X",
         {"Z"},
         "^中X^?Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildOccurrence(c.codes, c.values, c.original), c.built) << c.what;
}

} // namespace
