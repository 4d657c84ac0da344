// The record every formatting test runs over: repeated fields, subfields, term
// marks, numbers and Cyrillic text (field texts are UTF-8, as from the server).
#pragma once

#include "common/StringList.h"
#include "format/Formatter.h"

inline TStringList formatFixtureRecord() {
    TStringList r;
    r.Append("0");
    r.AddObject("0", 12);
    r.AddObject("1", 0);
    r.AddObject("{6F1C2A9B-0D3E-4F50-8A61-72B38C94D5E6}", 2147483647);
    r.AddObject("first", 10);
    r.AddObject("second", 10);
    r.AddObject("third", 10);
    r.AddObject("^aTitle^eSub", 200);
    r.AddObject("^aИванов^bИ.И.", 700);
    r.AddObject("12.5", 20);
    r.AddObject("<The> art", 21);
    r.AddObject("<Der=The> Kunst", 22);
    r.AddObject("1, 2.5; -1", 30);
    r.AddObject("2", 40);
    r.AddObject("3", 40);
    r.AddObject("^b2", 910);
    r.AddObject("^c3^aX", 910);
    return r;
}

// Program-wide state as at start, with two lines in global variable 1.
inline void resetFormatterForTest() {
    ResetFormatter();
    Formatter().globalVariables.Clear();
    Formatter().globalVariables.Append("");
    Formatter().globalVariables.Append("g1\r\ng2");
    RebuildGlobalVariables();
}
