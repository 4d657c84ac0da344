// The login request: sets the server address and registers the workstation
// with command "A".
#pragma once

#include "common/StringList.h"

#include <string>

// 1, 2 or 7. When the server accepts (return code 0) the line after the return
// code is dropped, so the answer is the return code followed by the settings.
int ConnectToServer(const std::string &host, const std::string &port,
                    const std::string &workstationCode, const std::string &userName,
                    const std::string &password, TStringList &answer);
