#include "Login.h"

#include "common/Codecs.h"
#include "server/Commands.h"
#include "server/WaitForm.h"

int ConnectToServer(const std::string &host, const std::string &port,
                    const std::string &workstationCode, const std::string &userName,
                    const std::string &password, TStringList &answer) {
    if (WaitForm)
        WaitForm->SetServerAddress(host, port, workstationCode);
    const int result = RequestRegister(userName, password, workstationCode, answer);
    int code = -1;
    if (result == 1 && tryStrToInt(answer[0], code) && code == 0 && answer.Count() > 1)
        answer.Delete(1);
    return result;
}
