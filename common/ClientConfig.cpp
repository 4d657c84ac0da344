/*
 * Keeps the start folder, the client ini and the workstation ini in one function-local static
 * state, built on first use. InitClientConfiguration fills that state from the command line, then
 * reads the message table and the interface font through the new client ini. StartFolder falls
 * back to the current folder while nothing is set. The test reset returns all three to their empty
 * starting values.
 */
#include "ClientConfig.h"

#include "common/Codecs.h"
#include "common/InterfaceFont.h"
#include "common/MessageTable.h"

#include <QDir>
#include <memory>

namespace {

struct State {
    std::string startFolder;
    std::unique_ptr<TIniFile> clientIni = std::make_unique<TIniFile>();
    TIniFile workstationIni;
};

State &state() {
    static State s;
    return s;
}

// Appends '/' when it is missing, so file names can be joined by plain concatenation: "/home/u"
// becomes "/home/u/".
std::string currentFolder() {
    QString folder = QDir::currentPath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder.toStdString();
}

// A file name of the client ini is taken in the start folder unless it is absolute.
std::string inStartFolder(const QString &name) {
    if (QDir::isAbsolutePath(name))
        return name.toStdString();
    return StartFolder() + name.toStdString();
}

} // namespace

void InitClientConfiguration(const QStringList &arguments) {
    State &s = state();
    // Fixed before any inStartFolder call below, because every relative name is joined to this
    // folder.
    s.startFolder = currentFolder();
    const QString iniName = arguments.isEmpty() || arguments[0].isEmpty()
                                ? QStringLiteral("ckvornk.ini")
                                : arguments[0];
    // Replaces the empty in-memory ini that State starts with; relative names such as
    // "ckvornk.ini" resolve against the start folder just set.
    s.clientIni = std::make_unique<TIniFile>(inStartFolder(iniName));

    const TIniFile &ini = *s.clientIni;
    MessageTable().LoadFromFile(
        inStartFolder(AnsiToWide(ini.ReadString("Main", "KvornMsg", "KVORNMSG.TXT"))));

    TInterfaceFont &font = InterfaceFont();
    font.name = AnsiToWide(ini.ReadString("Main", "FontName", "Arial"));
    font.charSet = ini.ReadInteger("Main", "FontCharSet", 204);
    font.pointSize = FontSizeToPoints(ini.ReadInteger("Main", "FontSize", 0));
    font.savedPointSize = font.pointSize;
}

const std::string &StartFolder() {
    State &s = state();
    if (s.startFolder.empty())
        s.startFolder = currentFolder();
    return s.startFolder;
}

TIniFile &ClientIni() {
    return *state().clientIni;
}

TIniFile &WorkstationIni() {
    return state().workstationIni;
}

void resetClientConfigurationForTest() {
    State &s = state();
    s.startFolder.clear();
    s.clientIni = std::make_unique<TIniFile>();
    s.workstationIni = TIniFile();
}
