// The local configuration read at program start: the start folder (the folder
// current when the program starts), the client ini "ckvornk.ini" there (or the
// file named by the first command-line argument), the message table it names
// and the interface font it sets. Also the workstation ini, the in-memory
// settings the server sends at login.
#pragma once

#include "common/IniFile.h"

#include <QStringList>
#include <string>

// Fixes the start folder, opens the client ini, loads the message table from
// the start folder + [Main] KvornMsg (default "KVORNMSG.TXT") and reads [Main]
// FontName, FontCharSet and FontSize into the interface font. arguments are the
// command-line arguments after the program name.
void InitClientConfiguration(const QStringList &arguments);

// The start folder, ending with a separator; the current folder until set.
const std::string &StartFolder();
// The client ini file; an empty in-memory ini until InitClientConfiguration.
TIniFile &ClientIni();
// The workstation ini: the settings of the logged-in user, sent by the server.
TIniFile &WorkstationIni();

void resetClientConfigurationForTest();
