// The request window: every request of the workstation reaches the server
// through its one instance `WaitForm`. It holds the connection settings and the
// user's identity, lets one request run at a time (the gate), frames the
// request, waits for the answer while the Qt event loop keeps the interface
// alive, repeats failed attempts silently or after asking the user, handles the
// user's interruption and sends the keep-alive when the workstation is idle.
//
// This is the logic only; the wait window (progress bar and interrupt button)
// is a TWaitView that the interface library attaches.
#pragma once

#include "common/StringList.h"
#include "server/ClientSocket.h"
#include "server/RequestPacket.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>

class QEventLoop;

// What the request cycle asks of the wait window.
class TWaitView {
public:
    virtual ~TWaitView() = default;
    // A non-blocking wait starts: remember and disable the active form, set the
    // wait cursor. The window itself stays hidden.
    virtual void beginWait() = 0;
    // The answer is slow: show the window centred over the form remembered.
    virtual void showWaitWindow() = 0;
    virtual void setProgress(int position) = 0;
    // The wait is over: hide the window, re-enable the form, restore the cursor.
    virtual void endWait() = 0;
};

class TWaitForm : public QObject {
    Q_OBJECT
public:
    // Request results and states.
    static constexpr int Accepted = 1;
    static constexpr int Error = 2;
    static constexpr int SocketError = 3;
    static constexpr int Running = 7;

    explicit TWaitForm(QObject *parent = nullptr);
    ~TWaitForm() override;

    // The request gate: 7 while a request runs, otherwise the result of the
    // last request (1 accepted, 2 error; 0 before the first).
    int ModalResult() const { return modalResult_; }
    bool RequestRunning() const { return modalResult_ == Running; }

    // One command through the gate, as every command builder runs it: while a
    // request runs it returns 7 and changes nothing; otherwise the request text
    // is the header for the command code followed by the parameter lines (as
    // given: separated by line feeds, usually without one after the last), and
    // the result of ExecuteRequest is returned. With 1 the answer list begins
    // with the return-code line; with 2 it holds "-1112" or "-2222" alone, or
    // nothing (socket failure, interruption). A builder that must change the
    // identity first (the login resets the query number) tests RequestRunning()
    // before it does, then calls this.
    int RunRequest(std::string_view commandCode, std::string_view parameters, TStringList &answer);
    // A builder that refuses its data sends nothing and leaves the result 2,
    // as a failed request does; returns 2. Callers test RequestRunning() first.
    int RefuseRequest() {
        modalResult_ = Error;
        return Error;
    }

    // The nine header lines; increases the query number first.
    std::string BuildRequestHeader(std::string_view commandCode);
    // Prepares the repeat of the current request (new query number, "1" in the
    // ninth line, CR LF separators).
    void RenumberRequest();
    // Runs RequestText with the configured transport and the repeat logic.
    int ExecuteRequest(TStringList &answer);
    int SendRequestBlocking(TStringList &answer);
    int SendRequestWithWaitWindow(TStringList &answer);

    void SetServerAddress(std::string host, std::string port, std::string workstationCode);
    // The interrupt button "Прервать" (code may press it too).
    void TerminatorButtonClick();
    // The keep-alive interval: [MAIN] CLIENT_TIME_LIVE minutes; 0 or less sends
    // no keep-alive at all.
    void SetClientTimeLive(int minutes);

    int RequestState() const { return requestState_; }
    void setView(TWaitView *view) { view_ = view; }

    // How the program ends when the user declines to repeat a failed request;
    // by default the application quits. Tests replace it.
    static void setProgramTerminator(std::function<void()> terminator);

    // Connection settings and identity (other windows read and write them).
    std::string Host;
    std::string Port;
    std::string WorkstationCode;
    std::string Password;
    std::string UserName;
    std::string ClientId;
    std::string QueryNumber = "0";
    std::string CommandCode;
    bool WaitNoModal = true;
    bool WebServer = false; // force the HTTP tunnel
    std::string WebCgi = "/cgi-bin/wwwkvorn.exe";
    bool BlockSocket = false;
    int ShowWaitingSeconds = 3;

    // The current request and its answer.
    std::string RequestText;
    std::string AnswerText;
    std::string Packet;
    std::string StopPacket;
    std::string BinaryPart;
    TStringList AnswerList;
    int StopPresses = 1;
    bool RepeatAllowed = false;
    bool BadAnswer = false;
    // Silent repeats left; -1 interrupted by the user, -2 a failed header check,
    // 0 a socket failure.
    int RepeatCounter = 0;
    int RepeatLimit = 5;

    QTimer TimerWait;
    QTimer TimerNoOperation;

private:
    TRequestIdentity identity() const;
    void setRequestState(int state);
    void socketFailure();
    void WaitForAnswer();
    void StartAsyncRequest();
    void Send_SockConnect();
    void Send_SockRead();
    void Send_SockDisconnect();
    void judgeAnswer(bool blocking, bool tunnel);
    void TimerWaitTimer();
    void TimerNoOperationTimer();
    void setProgress(int position);
    void restartKeepAlive();
    void giveUp();

    std::string ReceiveBuffer;
    TClientSocket ClientSocket;
    TClientSocket Send_Sock;
    TClientSocket Sock_StopProcess;
    TWaitView *view_ = nullptr;
    QEventLoop *loop_ = nullptr;
    int modalResult_ = 0;
    int requestState_ = 0;
    bool tunnel_ = false;
    bool dataOpen_ = false; // the data connection's answer is still to be judged
    bool terminated_ = false;
    bool keepAlive_ = true;
    int waitTicks_ = 0;
    int progress_ = 0;
    bool windowShown_ = false;
};

// The one request window, created by the start-up.
extern TWaitForm *WaitForm;
