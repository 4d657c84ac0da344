// Server text files of a database's folder for the universal-function tests:
// file names with their texts, code page 1251.
#pragma once

#include "FormatFixture.h"
#include "format/FormatRunner.h"

#include <map>
#include <string>

// Format files by name from a map; a name not in it reads as no lines.
class MapFormatFiles : public FormatFileSource {
public:
    TStringList readFormatFile(const std::string &, const std::string &name) override {
        TStringList lines;
        const auto it = files.find(name);
        if (it != files.end())
            lines.SetText(it->second);
        return lines;
    }
    std::map<std::string, std::string> files;
};

class MenuFiles : public MapFormatFiles {
public:
    MenuFiles() {
        // Codes "a" (twice), "b" and Cyrillic "б"; the file ends with the menu's end mark.
        files["m.mnu"] = "a\nAlpha\nb\nBeta\na\nAlpha2\n\xE1\n\xC1\xE5\xF2\xE0\n*****\n";
        files["M.MNU"] = files["m.mnu"];
        files["LIST.TXT"] = "one\ntwo\n";
    }
};

// Formats run over the fixture record with these files as the server's.
class MenuFilesFormatTest : public FormatRunTest {
protected:
    void SetUp() override {
        FormatRunTest::SetUp();
        Formatter().files = &files;
    }
    void TearDown() override { Formatter().files = nullptr; }

    MenuFiles files;
};
