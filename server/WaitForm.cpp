/*
 * Runs each request of the workstation through a gate that admits one at a time. RunRequest builds
 * the text, and ExecuteRequest loops over attempts, each going over either a blocking connection
 * or a non-blocking one whose callbacks end a nested event loop. Socket callbacks, the wait timer
 * and the interrupt button reach the cycle only through requestState_, which quits the nested loop
 * once it is 1, 2 or 3. They also set RepeatCounter, BadAnswer and RepeatAllowed, which
 * ExecuteRequest reads after each attempt to choose a silent repeat, a question to the user or the
 * result. A declined question ends the program through a replaceable terminator.
 */
#include "WaitForm.h"

#include "common/Codecs.h"
#include "common/MessageBox.h"
#include "server/AnswerCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <exception>
#include <limits>

TWaitForm *WaitForm = nullptr;

namespace {

// Messages below warning level, such as the request dumps, stay off unless the logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcRequest, "kvorn.request", QtWarningMsg)

std::function<void()> &programTerminator() {
    // A function-local static, so a replacement set before any request holds for the rest of the
    // run; by default the application leaves its event loop with code 0.
    static std::function<void()> terminator = [] { QCoreApplication::exit(0); };
    return terminator;
}

const QString kCaption = QStringLiteral("Внимание!");

// Every question of the request cycle offers to repeat the request: an
// unattended run answers No, so the cycle never retries without an answer.
bool askYes(const QString &text) {
    return msgbox::retryQuestion(kCaption, text) == msgbox::Yes;
}

QString answerErrorMessage(int code) {
    return QStringLiteral("Произошла ошибка при получении данных от сервера (%1).").arg(code);
}

// Called inside a catch handler: logs what escaped a step of the request cycle,
// which then maps it to the error result.
void logException(const char *step) {
    try {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcRequest) << step << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcRequest) << step << "failed with an exception of unknown type";
    }
}

// Accepted, Error and SocketError end a wait; 0 and Running do not.
bool finished(int state) {
    return state == TWaitForm::Accepted || state == TWaitForm::Error ||
           state == TWaitForm::SocketError;
}

} // namespace

// Each socket reports a failure as SocketError, which ends a non-blocking wait at once. The client
// id is a random number below 1000000, drawn once per instance and put in every request identity.
TWaitForm::TWaitForm(QObject *parent)
    : QObject(parent), ClientSocket(TClientSocket::ctBlocking, [this] { socketFailure(); }),
      Send_Sock(TClientSocket::ctNonBlocking, [this] { socketFailure(); }),
      Sock_StopProcess(TClientSocket::ctNonBlocking, [this] { socketFailure(); }) {
    ClientId = std::to_string(QRandomGenerator::global()->bounded(1000000));
    TimerWait.setInterval(100);
    connect(&TimerWait, &QTimer::timeout, this, &TWaitForm::TimerWaitTimer);
    // The keep-alive starts at 15 minutes, 900000 ms, until SetClientTimeLive is called again.
    SetClientTimeLive(15);
    connect(&TimerNoOperation, &QTimer::timeout, this, &TWaitForm::TimerNoOperationTimer);
    Send_Sock.OnConnect = [this] { Send_SockConnect(); };
    Send_Sock.OnRead = [this] { Send_SockRead(); };
    Send_Sock.OnDisconnect = [this] { Send_SockDisconnect(); };
    Sock_StopProcess.OnConnect = [this] { Sock_StopProcess.SendBytes(StopPacket); };
}

TWaitForm::~TWaitForm() {
    // A form destroyed during a wait lets the nested loop return instead of leaving it running.
    if (loop_)
        loop_->quit();
}

void TWaitForm::setProgramTerminator(std::function<void()> terminator) {
    programTerminator() = std::move(terminator);
}

TRequestIdentity TWaitForm::identity() const {
    return {WorkstationCode, ClientId, QueryNumber, Password, UserName};
}

void TWaitForm::SetServerAddress(std::string host, std::string port, std::string workstationCode) {
    Host = std::move(host);
    Port = std::move(port);
    WorkstationCode = std::move(workstationCode);
}

void TWaitForm::SetClientTimeLive(int minutes) {
    // 0 or less turns the keep-alive off; a zero interval would send "N" in a loop.
    keepAlive_ = minutes > 0;
    if (!keepAlive_) {
        TimerNoOperation.stop();
        return;
    }
    // Caps the minutes so the milliseconds fit in an int: 35791 * 60000 is 2147460000, while 35792
    // * 60000 would pass 2147483647.
    constexpr int maxMinutes = std::numeric_limits<int>::max() / 60000;
    TimerNoOperation.setInterval(std::min(minutes, maxMinutes) * 60000);
}

void TWaitForm::setRequestState(int state) {
    requestState_ = state;
    // Only a finishing state quits the nested loop, so setting Running before the wait leaves it
    // alone.
    if (loop_ && finished(state))
        loop_->quit();
}

void TWaitForm::socketFailure() {
    setRequestState(SocketError);
}

void TWaitForm::restartKeepAlive() {
    TimerNoOperation.stop();
    if (keepAlive_)
        TimerNoOperation.start();
}

int TWaitForm::RunRequest(std::string_view commandCode, std::string_view parameters,
                          TStringList &answer) {
    // A second call while one runs, such as a keep-alive tick or a click handled inside the nested
    // loop, is turned away without touching RequestText or the query number.
    if (modalResult_ == Running)
        return Running;
    modalResult_ = Running;
    try {
        // Each new request starts with the full number of silent repeats.
        RepeatCounter = RepeatLimit;
        RequestText = BuildRequestHeader(commandCode);
        RequestText += parameters;
        const int result = ExecuteRequest(answer);
        // After giving up the gate stays shut while the program ends.
        if (!terminated_)
            modalResult_ = result;
        return result;
    } catch (...) {
        logException("request");
        modalResult_ = Error;
        return Error;
    }
}

std::string TWaitForm::BuildRequestHeader(std::string_view commandCode) {
    // Each header carries the next query number, "41" giving "42"; StopPresses returns to 1 so the
    // interrupt button starts again from a first press.
    QueryNumber = std::to_string(StrToIntOrZero(QueryNumber) + 1);
    CommandCode = std::string(commandCode);
    StopPresses = 1;
    return requestHeaderLines(identity(), commandCode);
}

void TWaitForm::RenumberRequest() {
    // A repeat is renumbered, not rebuilt: the parameters stay as they were and only the header
    // changes.
    QueryNumber = std::to_string(StrToIntOrZero(QueryNumber) + 1);
    StopPresses = 1;
    RequestText = renumberedRequestText(RequestText, QueryNumber);
}

int TWaitForm::ExecuteRequest(TStringList &answer) {
    for (;;) {
        // Cleared per attempt, so only a failure the attempt itself marks as repeatable (a bad
        // answer or a socket failure) reaches the repeat logic below.
        RepeatAllowed = false;
        qCDebug(lcRequest).noquote() << "request" << QByteArray::fromStdString(CommandCode) << "\n"
                                     << QByteArray::fromStdString(maskedRequestDump(RequestText));
        const int result =
            BlockSocket ? SendRequestBlocking(answer) : SendRequestWithWaitWindow(answer);

        // -1 comes only from the interrupt button; the user chooses here, and on Yes the silent
        // repeats start over.
        if (RepeatCounter == -1) {
            if (!askYes(QStringLiteral("Обращение к серверу КВОРН64 прервано. Повторить?")))
                return result;
            RepeatCounter = RepeatLimit;
            RenumberRequest();
            continue;
        }
        // An accepted answer, or an error no attempt marked as repeatable, is final.
        if (result != Error || !RepeatAllowed)
            return result;

        QString message;
        // With RepeatLimit 5, a bad answer at counter 5 leaves 4 and repeats silently, and so on
        // down to 0; the sixth bad answer in a row finds 0 and asks with the length error code. A
        // failed header check set -2 in judgeAnswer and asks at once; either question restores the
        // full count.
        if (BadAnswer) {
            BadAnswer = false;
            if (RepeatCounter == 0) {
                message = answerErrorMessage(kAnswerLengthError);
                RepeatCounter = RepeatLimit;
            } else if (RepeatCounter == -2) {
                message = answerErrorMessage(kAnswerHeaderError);
                RepeatCounter = RepeatLimit;
            } else {
                --RepeatCounter;
                // BadAnswer stays set across silent repeats, so a socket failure after them (which
                // sets the counter to 0) is reported as the length error too.
                BadAnswer = true;
            }
        } else {
            // The first letter is the Latin capital C, as the server's users know the text.
            message = QStringLiteral("Cервер КВОРН64 не отвечает.");
        }
        if (!message.isEmpty() &&
            !askYes(message + QStringLiteral(" Следует повторить обращение к серверу?"))) {
            // Declining ends the program: giveUp shuts the gate for good and calls the terminator.
            giveUp();
            return Error;
        }
        QThread::msleep(5);
        RenumberRequest();
    }
}

void TWaitForm::giveUp() {
    // With terminated_ set, RunRequest leaves modalResult_ at 7, so any later request returns 7
    // without sending.
    Host.clear();
    terminated_ = true;
    programTerminator()();
}

// --- Non-blocking transport -------------------------------------------------

int TWaitForm::SendRequestWithWaitWindow(TStringList &answer) {
    try {
        WaitForAnswer();
        // A failed attempt still fills the list from whatever AnswerText holds, which is empty
        // after a socket failure or an interruption.
        fillAnswerList(answer, AnswerText, requestState_ == Accepted ? 10 : 0);
    } catch (...) {
        logException("non-blocking transport");
        // An exception becomes Error; it is repeated only if the attempt had already marked itself
        // repeatable.
        requestState_ = Error;
    }
    return requestState_;
}

void TWaitForm::WaitForAnswer() {
    setRequestState(Running);
    // Idle time is counted from the latest request, so "N" goes out only after a full interval
    // without one.
    restartKeepAlive();
    windowShown_ = false;
    if (view_)
        view_->beginWait();
    // The guard stops the timer and ends the view's wait on every exit, an exception included.
    struct EndWait {
        TWaitForm *form;
        ~EndWait() {
            form->TimerWait.stop();
            if (form->view_)
                form->view_->endWait();
        }
    } endWait{this};

    StartAsyncRequest();
    waitTicks_ = 0;
    setProgress(0);
    TimerWait.start();
    // The connection may fail inside Open, before the loop exists, and a quit then would be lost;
    // so the loop runs only while the state is unfinished.
    if (!finished(requestState_)) {
        QEventLoop loop;
        // loop_ lets setRequestState, the destructor and the interrupt button reach this loop.
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    // A socket failure becomes a repeatable error with the counter at 0, so ExecuteRequest asks
    // the user instead of repeating silently.
    if (requestState_ == SocketError) {
        RepeatCounter = 0;
        requestState_ = Error;
        AnswerText.clear();
        RepeatAllowed = true;
    }
    // Whatever still comes on the data connection belongs to no request now.
    if (dataOpen_) {
        dataOpen_ = false;
        Send_Sock.Close();
    }
}

void TWaitForm::StartAsyncRequest() {
    // The HTTP tunnel is used for a tunnel port or when WebServer forces it; Send_SockRead then
    // watches for the end marker.
    tunnel_ = isTunnelPort(Port) || WebServer;
    Packet = tunnel_ ? tunnelPacket(WebCgi, Host, Port, CommandCode, RequestText)
                     : tcpPacket(CommandCode, RequestText);
    Send_Sock.Host = Host;
    Send_Sock.Port = portNumber(Port, 6666);
    setRequestState(Running);
    ReceiveBuffer.clear();
    // Set before Open so that callbacks raised by the new connection are not ignored.
    dataOpen_ = true;
    Send_Sock.Open();
}

void TWaitForm::Send_SockConnect() {
    if (!dataOpen_)
        return;
    // Each connection starts its answer from empty, so nothing from an earlier attempt is judged
    // with it.
    ReceiveBuffer.clear();
    BinaryPart.clear();
    Send_Sock.SendBytes(Packet);
    Packet.clear();
    AnswerText.clear();
}

void TWaitForm::Send_SockRead() {
    if (!dataOpen_)
        return;
    Send_Sock.ReceiveBufQuiet(ReceiveBuffer);
    // In the tunnel the marker ends the answer even while the connection stays open, so the
    // disconnect handler judges it at once.
    if (tunnel_ && AnswerEndsWith(ReceiveBuffer.data(), ReceiveBuffer.size(), kEndRequestMarker))
        Send_SockDisconnect();
}

void TWaitForm::Send_SockDisconnect() {
    // dataOpen_ makes sure the answer is judged once, whether the marker, the closing of the
    // connection or both end it.
    if (!dataOpen_)
        return;
    dataOpen_ = false;
    try {
        // Takes what is still buffered before the connection closes.
        while (Send_Sock.ReceiveBufQuiet(ReceiveBuffer)) {
        }
        Send_Sock.Close();
        judgeAnswer(false, tunnel_);
        setProgress(0);
    } catch (...) {
        logException("answer");
        Send_Sock.Close();
        AnswerList.Clear();
        setRequestState(Error);
    }
}

void TWaitForm::judgeAnswer(bool blocking, bool tunnel) {
    const int code = takeAnswer(ReceiveBuffer, {ClientId, QueryNumber, tunnel, blocking},
                                AnswerText, BinaryPart, AnswerList);
    ReceiveBuffer.clear();
    if (code == 0) {
        setRequestState(Accepted);
        return;
    }
    BadAnswer = true;
    RepeatAllowed = true;
    // A failed header check asks the user at once; any other bad answer starts the silent repeats.
    if (code == kAnswerHeaderError)
        RepeatCounter = -2;
    setRequestState(Error);
}

void TWaitForm::setProgress(int position) {
    progress_ = position;
    if (view_)
        view_->setProgress(position);
}

void TWaitForm::TimerWaitTimer() {
    // A tick queued before the answer ended the wait moves nothing: the
    // progress stays at the 0 the end set.
    if (finished(requestState_))
        return;
    // Ticks come every 100 ms; with ShowWaitingSeconds 3 the first 30 pass with the window hidden,
    // so a quick answer shows nothing.
    if (waitTicks_ < ShowWaitingSeconds * 10) {
        ++waitTicks_;
        return;
    }
    if (!windowShown_) {
        windowShown_ = true;
        if (view_)
            view_->showWaitWindow();
    }
    ++waitTicks_;
    // The bar grows by 3 per tick and wraps: 99 + 3 passes 100, so the tick after 99 sets 0, a
    // cycle of 34 ticks.
    setProgress(progress_ + 3 > 100 ? 0 : progress_ + 3);
}

void TWaitForm::TerminatorButtonClick() {
    // Only a request in its non-blocking wait can be interrupted.
    if (requestState_ != Running || !loop_)
        return;
    // -1 makes ExecuteRequest ask whether to repeat, whatever the attempt returns.
    RepeatCounter = -1;
    // A second press marks its stop packet; the packet goes out when the stop connection connects,
    // and Open is called only if that connection is not already active.
    StopPacket = stopPacket(identity(), CommandCode, StopPresses > 1);
    Sock_StopProcess.Host = Host;
    Sock_StopProcess.Port = portNumber(Port, 6666);
    if (!Sock_StopProcess.Active())
        Sock_StopProcess.Open();
    // The first press asks the server to stop and keeps waiting for its answer; the second
    // abandons the wait.
    if (StopPresses == 1) {
        StopPresses = 2;
        return;
    }
    StopPresses = 1;
    // Clearing dataOpen_ first turns any later callback of the closed data connection into a
    // no-op.
    dataOpen_ = false;
    Send_Sock.Close();
    TimerWait.stop();
    setProgress(0);
    AnswerText.clear();
    setRequestState(Error);
}

void TWaitForm::TimerNoOperationTimer() {
    // The keep-alive goes through the gate; while a request runs it gets 7 and this tick sends
    // nothing.
    RunRequest("N", {}, AnswerList);
}

// --- Blocking transport -----------------------------------------------------

int TWaitForm::SendRequestBlocking(TStringList &answer) {
    try {
        setRequestState(Running);
        BinaryPart.clear();
        ReceiveBuffer.clear();
        restartKeepAlive();
        ClientSocket.Host = Host;
        ClientSocket.Port = portNumber(Port, 0);
        ClientSocket.Open();
        // If the connection was not made, nothing is sent and the empty buffer still goes to
        // judgeAnswer, which sets the state.
        if (ClientSocket.Connected())
            ClientSocket.SendBytes(tcpPacket(CommandCode, RequestText));
        AnswerText.clear();
        while (ClientSocket.ReceiveBufQuiet(ReceiveBuffer)) {
        }
        ClientSocket.Close();
        // judgeAnswer sets the state in every case, so a SocketError raised by this socket during
        // the attempt is replaced by Accepted or Error.
        judgeAnswer(true, false);
        fillAnswerList(answer, AnswerText, requestState_ == Accepted ? 10 : 0);
        return requestState_;
    } catch (...) {
        logException("blocking transport");
        requestState_ = Error;
        AnswerText.clear();
        answer.Clear();
        return Error;
    }
}
