/*
 * Shows a code as "explanation (code)" by a pairs menu, loading the menu on first need and
 * matching codes in code page 1251.
 */
#include "MenuDecoder.h"

#include "common/Codecs.h"
#include "server/ServerFiles.h"

std::string DecodeMenuCode(bool decode, const std::string &code, const std::string &menuName,
                           TStringList &menu, const std::string &database) {
    if (!decode)
        return code;
    if (menu.IsEmpty())
        GetServerTextFile("10", database, menuName, menu);
    if (code.empty())
        return code;
    const std::string ansiCode = Utf8ToAnsiText(code);
    // Menu lines go in pairs, the code line first and the explanation after it: code "01" with the
    // pair "01" / "X" gives "X (01)".
    for (int i = 0; i + 1 < menu.Count(); i += 2)
        if (compareTextCp1251(ansiCode, menu[i]) == 0)
            return AnsiToUtf8Text(menu[i + 1]) + " (" + code + ")";
    return code;
}
