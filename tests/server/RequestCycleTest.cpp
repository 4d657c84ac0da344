// The request cycle against the scripted peer: the gate, silent repeats and
// questions, both transports, the tunnel, interruption and the keep-alive.
#include "common/MessageBox.h"
#include "server/WaitForm.h"
#include "tests/server/TestPeer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Questions the cycle asks, compared word for word with the shown message boxes.
const QString kRepeat = QStringLiteral(" Следует повторить обращение к серверу?");
const QString kInterrupted = QStringLiteral("Обращение к серверу КВОРН64 прервано. Повторить?");
const QString kNoAnswer = QStringLiteral("Cервер КВОРН64 не отвечает.") + kRepeat;
// Builds the question for an answer error, with the numeric code in parentheses, e.g. (-1112).
QString answerError(int code) {
    return QStringLiteral("Произошла ошибка при получении данных от сервера (%1).").arg(code) +
           kRepeat;
}

// The wait window as the cycle drives it.
struct FakeView : TWaitView {
    int begun = 0, shown = 0, ended = 0, lastProgress = -1, maxProgress = 0;
    // Milliseconds from beginWait to showWaitWindow; it stays -1 while the window is never shown.
    qint64 shownAfterMs = -1;
    QElapsedTimer clock;
    void beginWait() override {
        ++begun;
        clock.start();
    }
    void showWaitWindow() override {
        ++shown;
        shownAfterMs = clock.elapsed();
    }
    void setProgress(int position) override {
        lastProgress = position;
        // Records the highest position because the last one is reset once the answer arrives.
        maxProgress = std::max(maxProgress, position);
    }
    void endWait() override { ++ended; }
};

// A good answer followed by extra bytes, so the received length no longer matches the declared one
// (-1112).
PeerReply wrongLength(const PeerRequest &r) {
    PeerReply reply = goodReply(r);
    reply.bytes += "unexpected\n";
    return reply;
}
// Echoes client id 999 instead of the request's, which fails the header check (-2222).
PeerReply noEcho(const PeerRequest &r) {
    PeerReply reply;
    reply.bytes = protocolAnswer("999", r.queryNumber(), {"0"});
    return reply;
}
// Keeps the connection open and never answers, so only the interrupt button can end the request.
PeerReply hold(const PeerRequest &) {
    return {PeerReply::Hold, {}, 0};
}

class RequestCycle : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the record of shown boxes and queued answers left over from the previous test.
        msgbox::resetForTest();
        // A question nobody scripted is answered No, so a failing test cannot loop.
        msgbox::setBackend([](const msgbox::Request &) { return int(msgbox::No); });
        // Instead of ending the process, a give-up counts in terminated, so tests can check it.
        TWaitForm::setProgramTerminator([this] { ++terminated; });
        form = std::make_unique<TWaitForm>();
        form->SetServerAddress("127.0.0.1", peer.portText(), "K");
        form->UserName = "ivanov";
        form->Password = "secret";
        // After one second without an answer, the wait window is shown.
        form->ShowWaitingSeconds = 1;
        form->setView(&view);
    }
    void TearDown() override {
        // Both hooks capture the fixture, so they are cleared before it goes away.
        msgbox::setBackend({});
        TWaitForm::setProgramTerminator({});
    }
    QStringList texts() const {
        QStringList out;
        // Every question must carry the same caption and Yes/No buttons; only the texts are
        // returned for comparison.
        for (const msgbox::Request &r : msgbox::shown()) {
            EXPECT_EQ(r.caption, QStringLiteral("Внимание!"));
            EXPECT_EQ(r.buttons, msgbox::Yes | msgbox::No);
            out << r.text;
        }
        return out;
    }
    // Actions during a request; those that never ran die with the test.
    void after(int ms, std::function<void()> action) {
        // Timers are owned by timerContext, so actions still pending when the fixture is destroyed
        // are dropped instead of running on a dead form.
        QTimer::singleShot(ms, timerContext.get(), std::move(action));
    }
    // Interrupt pressed during the request, and pressed again once the first
    // stop packet has come.
    void pressInterruptTwice() {
        // The first press, during the request.
        after(100, [this] { form->TerminatorButtonClick(); });
        after(200, [this] {
            // The second press waits until the peer has received the first stop packet, so both
            // packets are sent in order.
            TestPeer::waitFor([this] { return peer.stopPackets().size() == 1; });
            form->TerminatorButtonClick();
        });
    }

    TestPeer peer;
    FakeView view;
    std::unique_ptr<QObject> timerContext = std::make_unique<QObject>();
    std::unique_ptr<TWaitForm> form;
    TStringList answer;
    int terminated = 0;
};

} // namespace

TEST_F(RequestCycle, GoodAnswerThroughTheGate) {
    // goodReply echoes the request's client id and query number and sends the given lines.
    peer.push([](const PeerRequest &r) { return goodReply(r, {"0", "12", "строка"}); });
    // 1 is the result of a request that got a valid answer.
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0|12|строка");
    EXPECT_EQ(form->ModalResult(), 1);
    // Query numbers start at 1 for the first request of a form.
    EXPECT_EQ(form->QueryNumber, "1");
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1);
    const std::string header = "K\nO\n" + form->ClientId + "\n1\nsecret\nivanov\n\n\n\nIBIS";
    // The length line counts the header text plus 2 for the command line "O\n".
    EXPECT_EQ(requests[0].raw.toStdString(), std::to_string(header.size() + 2) + "\nO\n" + header);
    EXPECT_EQ(view.begun, 1);
    EXPECT_EQ(view.ended, 1);
    EXPECT_EQ(view.shown, 0); // answered within ShowWaitingSeconds
    EXPECT_TRUE(msgbox::shown().isEmpty());
}

// A request started while another runs returns 7 at once. It sends nothing, leaves its list
// untouched and does not alter the running request's text or query number.
TEST_F(RequestCycle, BuilderDuringRequestGetsSevenAndChangesNothing) {
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r, {"0", "first"});
        reply.delayMs = 600;
        return reply;
    });
    // The keep-alive fires during the request too, and must send nothing.
    form->TimerNoOperation.setInterval(30);
    int nested = -1;
    std::string textDuring, queryDuring;
    // Runs in the event loop that the outer RunRequest spins while it waits, so the nested call
    // really overlaps the first one.
    after(100, [&] {
        textDuring = form->RequestText;
        queryDuring = form->QueryNumber;
        TStringList other;
        other.Append("keep");
        nested = form->RunRequest("C", "IBIS\n1\n0\n", other);
        EXPECT_EQ(other.Join("|"), "keep");
        EXPECT_EQ(form->RequestText, textDuring);
        EXPECT_EQ(form->QueryNumber, queryDuring);
    });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    form->TimerNoOperation.stop();
    EXPECT_EQ(nested, 7);
    // The state seen mid-request is that of the first request, query number 1.
    EXPECT_EQ(queryDuring, "1");
    EXPECT_EQ(answer.Join("|"), "0|first");
    EXPECT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.connections(), 1);
}

TEST_F(RequestCycle, KeepAliveAfterIdleTimeOnly) {
    form->TimerNoOperation.setInterval(60);
    // Spins the event loop for 200 ms: the keep-alive does not start before the first request.
    TestPeer::waitFor([] { return false; }, 200);
    EXPECT_EQ(peer.connections(), 0); // nothing before the first request
    ASSERT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    ASSERT_TRUE(TestPeer::waitFor([&] { return peer.requests().size() >= 2; }));
    form->TimerNoOperation.stop();
    // The keep-alive is the second request and so carries query number 2; its answer replaces
    // AnswerList.
    const PeerRequest keepAlive = peer.requests()[1];
    // The command line and the nine header lines, no parameters.
    EXPECT_EQ(keepAlive.body.toStdString(),
              "N\nK\nN\n" + form->ClientId + "\n2\nsecret\nivanov\n\n\n\n");
    EXPECT_EQ(form->AnswerList.Join("|"), "0");
    form->SetClientTimeLive(15);
    // Minutes are turned into milliseconds: 15 × 60000 = 900000.
    EXPECT_EQ(form->TimerNoOperation.interval(), 15 * 60000);
}

TEST_F(RequestCycle, NoKeepAliveForZeroOrNegativeMinutes) {
    for (const int minutes : {0, -5}) {
        SCOPED_TRACE(minutes);
        // Zero or negative minutes stop the keep-alive, so after the request the timer is inactive
        // and no further request arrives.
        form->SetClientTimeLive(minutes);
        const auto before = peer.requests().size();
        ASSERT_EQ(form->RunRequest("O", "IBIS", answer), 1);
        EXPECT_FALSE(form->TimerNoOperation.isActive());
        TestPeer::waitFor([] { return false; }, 150);
        EXPECT_EQ(peer.requests().size(), before + 1);
    }
    // A positive value turns it on again; a huge one is capped, not overflowed.
    form->SetClientTimeLive(1000000);
    EXPECT_GT(form->TimerNoOperation.interval(), 0);
    ASSERT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_TRUE(form->TimerNoOperation.isActive());
    form->TimerNoOperation.stop();
}

// Length errors are repeated without asking, up to six requests in all; only then is the user
// asked once.
TEST_F(RequestCycle, SixLengthErrorsAskOnceWithSixQueryNumbers) {
    peer.setFallback(wrongLength);
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    EXPECT_EQ(texts(), QStringList{answerError(-1112)});
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Each repeat takes the next query number, so the six requests carry 1 to 6.
        EXPECT_EQ(requests[i].queryNumber(), QByteArray::number(i + 1));
        // Repeats carry "1" in the ninth header line and CR LF separators.
        EXPECT_EQ(requests[i].lines.value(9), i == 0 ? "" : "1");
        EXPECT_EQ(requests[i].raw.contains("\r\n"), i > 0);
    }
    // "No" gives up: the address is cleared, the program ends, the gate stays shut.
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(form->Host.empty());
    EXPECT_EQ(form->ModalResult(), 7);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 7);
}

TEST_F(RequestCycle, YesAfterSixLengthErrorsRepeatsUntilGood) {
    // Six bad answers are queued; the seventh request falls back to the peer's default good
    // answer.
    for (int i = 0; i < 6; ++i)
        peer.push(wrongLength);
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0");
    EXPECT_EQ(texts().size(), 1);
    EXPECT_EQ(peer.requests().size(), 7);
    // The query number keeps counting across the question: the successful request is the seventh.
    EXPECT_EQ(form->QueryNumber, "7");
    EXPECT_EQ(terminated, 0);
}

// Every repeat needs an answer: where none comes (nothing queued, no window
// to ask in) the cycle gives up instead of repeating for ever.
TEST_F(RequestCycle, UnansweredRepeatQuestionEndsTheCycle) {
    peer.setFallback(wrongLength);
    // The queued Yes answers the first question only. The second round of six ends in a question
    // without a Yes, so the cycle gives up after twelve requests.
    msgbox::setNextAnswer(msgbox::Yes);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    EXPECT_EQ(texts(), (QStringList{answerError(-1112), answerError(-1112)}));
    EXPECT_EQ(peer.requests().size(), 12);
    EXPECT_EQ(terminated, 1);
}

TEST_F(RequestCycle, HeaderErrorsAndNoAnswerAskAtOnce) {
    struct Case {
        const char *name;
        PeerScript first;
        QString question;
    };
    // Each case fails the first request in a way that asks at once, with no silent repeats. Yes
    // repeats once, and the repeat is answered well, so two requests reach the peer.
    const Case cases[] = {
        {"no echo", noEcho, answerError(-2222)},
        {"nine lines",
         [](const PeerRequest &r) {
             return PeerReply{PeerReply::Answer,
                              "0\n" + r.clientId() + "\n" + r.queryNumber() + "\n\n\n\n\n\n\n", 0};
         },
         answerError(-2222)},
        {"close without answer",
         [](const PeerRequest &) {
             return PeerReply{PeerReply::CloseWithoutAnswer, {}, 0};
         },
         answerError(-2222)},
        {"garbage",
         [](const PeerRequest &) {
             return PeerReply{PeerReply::Answer, "\x01\x02", 0};
         },
         answerError(-2222)},
        // A reset is a socket failure, not the end of a (short) answer.
        {"reset without answer",
         [](const PeerRequest &) {
             // The last field set to true makes the peer reset the connection instead of closing
             // it, which is reported as no answer rather than as a header error.
             return PeerReply{PeerReply::CloseWithoutAnswer, {}, 0, false, true};
         },
         kNoAnswer},
        {"reset after the header",
         [](const PeerRequest &r) {
             PeerReply reply = goodReply(r);
             // The header arrives whole, but two data bytes are missing when the reset comes.
             reply.bytes.chop(2); // the header whole, the data cut short
             reply.reset = true;
             return reply;
         },
         kNoAnswer},
    };
    for (const Case &c : cases) {
        // Each case starts with an empty record so texts() sees only its own question.
        msgbox::resetForTest();
        peer.push(c.first);
        msgbox::setNextAnswer(msgbox::Yes);
        const int before = static_cast<int>(peer.requests().size());
        EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1) << c.name;
        EXPECT_EQ(texts(), QStringList{c.question}) << c.name;
        EXPECT_EQ(peer.requests().size(), before + 2) << c.name;
    }
    EXPECT_EQ(terminated, 0);
}

TEST_F(RequestCycle, RefusedConnectionIsSocketFailure) {
    form->Port = std::to_string(closedPort());
    msgbox::setNextAnswer(msgbox::No);
    answer.Append("old");
    // A refused connection asks the no-answer question; "No" gives 2 and ends the program.
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    EXPECT_EQ(texts(), QStringList{kNoAnswer});
    // The old contents of the answer list are cleared even though no answer came.
    EXPECT_EQ(answer.Count(), 0);
    EXPECT_EQ(terminated, 1);
}

TEST_F(RequestCycle, RepeatAfterRefusalReachesTheServer) {
    form->Port = std::to_string(closedPort());
    // The backend points the form at the live peer before answering Yes, so the repeat after the
    // refusal reaches it.
    msgbox::setBackend([&](const msgbox::Request &) {
        form->Port = peer.portText();
        return int(msgbox::Yes);
    });
    msgbox::resetForTest();
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(texts(), QStringList{kNoAnswer});
    // The refused attempt never reached the peer, so only the repeat is counted.
    EXPECT_EQ(peer.requests().size(), 1);
}

TEST_F(RequestCycle, BlockingTransport) {
    form->BlockSocket = true;
    peer.push([](const PeerRequest &r) { return goodReply(r, {"0", "a"}); });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0|a");
    // With blocking sockets the wait view is never started.
    EXPECT_EQ(view.begun, 0); // no wait window with blocking sockets

    // A missing echo is repeated silently like a length error.
    peer.setFallback(noEcho);
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    EXPECT_EQ(texts(), QStringList{answerError(-1112)});
    // One request from the first part plus six silent repeats makes 7.
    EXPECT_EQ(peer.requests().size(), 7);
}

TEST_F(RequestCycle, BlockingRefusalEndsAsLengthError) {
    form->BlockSocket = true;
    form->Port = std::to_string(closedPort());
    msgbox::setNextAnswer(msgbox::No);
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    // A blocking refusal gives the length question, not the no-answer one, after six attempts, as
    // the final query number 6 shows.
    EXPECT_EQ(texts(), QStringList{answerError(-1112)});
    EXPECT_EQ(form->QueryNumber, "6");
}

TEST_F(RequestCycle, BinaryPartAndLargeAnswer) {
    // Twenty bytes: two raw bytes, the 17-character marker text and a line feed. The marker inside
    // the data must not cut the binary part.
    const QByteArray binary("\x00\xff"
                            "KVORN_BINARY_DATA\n",
                            20);
    peer.push([&](const PeerRequest &r) {
        return PeerReply{PeerReply::Answer,
                         protocolAnswer(r.clientId(), r.queryNumber(), {"0"}, true, binary), 0};
    });
    EXPECT_EQ(form->RunRequest("L", "IBIS\nfile.jpg", answer), 1);
    EXPECT_EQ(form->BinaryPart, binary.toStdString());

    // Many reads, the last ones drained at the close.
    QList<QByteArray> lines{"0"};
    // About a megabyte of lines, so the answer arrives in many reads and the last ones are read
    // only when the peer closes.
    for (int i = 0; i < 50000; ++i)
        lines.append("line " + QByteArray::number(i) + " of the answer");
    peer.push([&](const PeerRequest &r) {
        return PeerReply{PeerReply::Answer, protocolAnswer(r.clientId(), r.queryNumber(), lines),
                         0};
    });
    EXPECT_EQ(form->RunRequest("K", "IBIS", answer), 1);
    ASSERT_EQ(answer.Count(), 50001);
    EXPECT_EQ(answer[50000], "line 49999 of the answer");
    // A later answer without a binary part clears the previous one.
    EXPECT_TRUE(form->BinaryPart.empty());
}

TEST_F(RequestCycle, TunnelWrapsAndUnwraps) {
    form->WebServer = true;
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r, {"0", "через туннель"});
        // In the tunnel the peer does not close; the client must stop reading at the end marker.
        reply.keepOpen = true; // the client closes once the end marker arrives
        return reply;
    });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0|через туннель");
    const PeerRequest request = peer.requests().value(0);
    ASSERT_TRUE(request.tunnel);
    // The tunnel body has the command line, the header and parameters, CR LF and the end marker,
    // and Content-length counts exactly that.
    const std::string body =
        "O\nK\nO\n" + form->ClientId + "\n1\nsecret\nivanov\n\n\n\nIBIS\r\nKVORN_END_REQUEST";
    EXPECT_EQ(request.raw.toStdString(), "POST /cgi-bin/wwwkvorn.exe HTTP/1.1\r\n"
                                         "User-Agent: TRELK/Kvorn64\r\n"
                                         "Host: 127.0.0.1:" +
                                             peer.portText() +
                                             "\r\n"
                                             "Accept: *.*\r\n"
                                             "Content-length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST_F(RequestCycle, SecondInterruptPressEndsWithEmptyAnswer) {
    peer.push(hold);
    msgbox::setNextAnswer(msgbox::No);
    pressInterruptTwice();
    answer.Append("old");
    // Two presses on a held request with "No" give 2 and clear the answer list; the program is not
    // ended.
    EXPECT_EQ(form->RunRequest("C", "IBIS\n1\n0\n", answer), 2);
    EXPECT_EQ(answer.Count(), 0);
    EXPECT_EQ(texts(), QStringList{kInterrupted});
    ASSERT_TRUE(TestPeer::waitFor([&] { return peer.stopPackets().size() == 2; }));
    // Both stop packets carry the interrupted request's identity with query number 1; only the
    // final digit tells the first press from the later one.
    const TRequestIdentity id{"K", form->ClientId, "1", "secret", "ivanov"};
    EXPECT_EQ(peer.stopPackets()[0].toStdString(), stopPacket(id, "C", false));
    EXPECT_EQ(peer.stopPackets()[1].toStdString(), stopPacket(id, "C", true));
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(form->ModalResult(), 2);
}

TEST_F(RequestCycle, SecondPressWhileStopConnectionOpenSendsNoSecondPacket) {
    // With the stop connection left open, the second press finds it busy and sends no second
    // packet, though the cycle still ends with the single question.
    peer.setCloseStopConnections(false);
    peer.push(hold);
    msgbox::setNextAnswer(msgbox::No);
    pressInterruptTwice();
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 2);
    TestPeer::waitFor([] { return false; }, 100);
    EXPECT_EQ(peer.stopPackets().size(), 1);
    EXPECT_EQ(texts(), QStringList{kInterrupted});
}

TEST_F(RequestCycle, InterruptedThenRepeatedSucceedsWithoutAskingAgain) {
    peer.push(hold);
    msgbox::setNextAnswer(msgbox::Yes);
    // Both presses come before the held request can end, so one question is asked; Yes repeats the
    // request.
    after(100, [&] { form->TerminatorButtonClick(); });
    after(200, [&] { form->TerminatorButtonClick(); });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0");
    EXPECT_EQ(texts().size(), 1);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2);
    // The repeat gets the next query number and has "1" in its ninth header line, like a silent
    // repeat.
    EXPECT_EQ(requests[1].queryNumber(), "2");
    EXPECT_EQ(requests[1].lines.value(9), "1");
}

TEST_F(RequestCycle, AnswerAfterFirstPress) {
    // After one press the request goes on; its answer comes back after "No".
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r, {"0", "late"});
        reply.delayMs = 600;
        return reply;
    });
    msgbox::setNextAnswer(msgbox::No);
    after(100, [&] { form->TerminatorButtonClick(); });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(answer.Join("|"), "0|late");
    EXPECT_EQ(texts(), QStringList{kInterrupted});

    // A -2222 answer after one press asks its own question instead.
    msgbox::resetForTest();
    peer.push([](const PeerRequest &r) {
        PeerReply reply = noEcho(r);
        reply.delayMs = 600;
        return reply;
    });
    msgbox::setNextAnswer(msgbox::Yes);
    after(100, [&] { form->TerminatorButtonClick(); });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(texts(), QStringList{answerError(-2222)});
}

TEST_F(RequestCycle, WaitWindowOnlyForSlowAnswers) {
    peer.push([](const PeerRequest &r) {
        PeerReply reply = goodReply(r);
        // An answer slower than ShowWaitingSeconds shows the window, no earlier than 1000 ms after
        // the wait began.
        reply.delayMs = 1500;
        return reply;
    });
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1);
    EXPECT_EQ(view.shown, 1);
    EXPECT_GE(view.shownAfterMs, 1000);
    EXPECT_GT(view.maxProgress, 0);
    // Progress grows while waiting and is set back to 0 at the end.
    EXPECT_EQ(view.lastProgress, 0);
    EXPECT_EQ(view.ended, 1);
}

namespace {
// Warnings of the request category are collected here; other messages are dropped while the
// handler is installed.
QStringList requestWarnings;
void keepRequestWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtWarningMsg && qstrcmp(context.category, "kvorn.request") == 0)
        requestWarnings << text;
}
} // namespace

TEST_F(RequestCycle, ExceptionInTransportGivesErrorWithoutQuestionAndIsLogged) {
    struct ThrowingView : FakeView {
        // Throwing from the view stands for any failure in the transport before an answer arrives.
        void beginWait() override { throw std::runtime_error("no window"); }
    } throwing;
    form->setView(&throwing);
    requestWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepRequestWarnings);
    const int result = form->RunRequest("O", "IBIS", answer);
    // The previous handler is restored before the checks, so a failing assertion does not leave
    // the collector in place.
    qInstallMessageHandler(previous);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(form->ModalResult(), 2);
    EXPECT_TRUE(msgbox::shown().isEmpty());
    ASSERT_EQ(requestWarnings.size(), 1);
    EXPECT_TRUE(requestWarnings[0].contains("no window")) << requestWarnings[0].toStdString();
    form->setView(&view);
    // After the exception, requests are accepted again instead of being refused with 7.
    EXPECT_EQ(form->RunRequest("O", "IBIS", answer), 1); // the gate is open again
}
