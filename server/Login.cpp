/*
 * Points the wait form, when one exists, at the server's address, then registers the workstation.
 */
#include "Login.h"

#include "server/CommandAnswers.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

int ConnectToServer(const std::string &host, const std::string &port,
                    const std::string &workstationCode, const std::string &userName,
                    const std::string &password, TStringList &answer) {
    if (WaitForm)
        WaitForm->SetServerAddress(host, port, workstationCode);
    const int result = RequestRegister(userName, password, workstationCode, answer);
    // Only an accepted request (result 1) is handed to readLoginAnswer; other results return with
    // the answer as sent back.
    if (result == 1)
        readLoginAnswer(answer);
    return result;
}
