#include "BoardTestSupport.h"
#include "MediaClipPlayer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The real kesmar program, offscreen, on a temporary folder and a free port.
struct RunningBoard
{
    explicit RunningBoard(quint16 onPort = freePort())
        : port(onPort)
    {
        writeFile(dir.path() + "/pages/title.txt", "xyzWelcome\r\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(TEST_BIN_DIR "/kesmar", {"--dir", dir.path(), "--port", QString::number(port)});
        process.waitForStarted();
    }
    ~RunningBoard()
    {
        process.kill();
        process.waitForFinished();
    }

    // Connects, trying again while the board is not (yet, or again) listening.
    bool connect(QTcpSocket &socket)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(2000))
                return true;
            socket.abort();
            QTest::qWait(25);
        }
        return false;
    }

    static QByteArray call(QTcpSocket &socket, const QByteArray &message)
    {
        socket.write(message);
        QByteArray reply;
        while (reply.size() < 5 && socket.waitForReadyRead(5000))
            reply += socket.readAll();
        return reply;
    }

    // A connection that lands in the listener's queue just as the board takes another
    // one is reset with the closed listener: a sender then connects again.
    QByteArray callOnNewConnection(const QByteArray &message)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTcpSocket socket;
            if (!connect(socket))
                return {};
            const QByteArray reply = call(socket, message);
            if (!reply.isEmpty() || socket.state() == QAbstractSocket::ConnectedState)
                return reply;
        }
        return {};
    }

    QTemporaryDir dir;
    quint16 port;
    QProcess process;
};

TEST(KesmarProgram, AnswersCallsAndServesOneSenderAtATime)
{
    RunningBoard board;
    QTcpSocket first;
    ASSERT_TRUE(board.connect(first));
    EXPECT_EQ(RunningBoard::call(first, "ZEL-SEND DATA:123405"), "CMDOK");
    EXPECT_EQ(RunningBoard::call(first, "ZEL-SEND DATA:200112"), "CMDOK");

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, board.port);
    EXPECT_FALSE(second.waitForConnected(2000));
    EXPECT_EQ(second.error(), QAbstractSocket::ConnectionRefusedError);

    first.disconnectFromHost();
    EXPECT_EQ(board.callOnNewConnection("ZEL-SEND DATA:300103"), "CMDOK");
    EXPECT_EQ(board.process.state(), QProcess::Running);
}

// The demo's sender (scripts/board-call), as a sender should be: a call made while
// another sender is connected is refused, and tried again until the board listens
// again; one refused for more than 2 seconds is given up and said on stderr.
TEST(KesmarProgram, TheDemoSenderRetriesARefusedCallAndSaysWhenItGivesOneUp)
{
    RunningBoard board;
    const auto startCall = [&board](QProcess &sender, const QString &ticket) {
        sender.start(TEST_SCRIPTS_DIR "/board-call", {ticket, "03", QString::number(board.port)});
        return sender.waitForStarted();
    };
    {
        SCOPED_TRACE("the other sender leaves after 0.5 s");
        QTcpSocket other;
        ASSERT_TRUE(board.connect(other));
        EXPECT_EQ(RunningBoard::call(other, "ZEL-SEND DATA:100101"), "CMDOK");
        QProcess sender;
        ASSERT_TRUE(startCall(sender, "2005"));
        QTest::qWait(500);
        EXPECT_EQ(sender.state(), QProcess::Running) << "waits while refused";
        other.disconnectFromHost();
        ASSERT_TRUE(sender.waitForFinished(5000));
        EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().constData();
        EXPECT_EQ(sender.readAllStandardError(), "");
    }
    {
        SCOPED_TRACE("the other sender stays");
        QTcpSocket other;
        ASSERT_TRUE(board.connect(other));
        EXPECT_EQ(RunningBoard::call(other, "ZEL-SEND DATA:100101"), "CMDOK");
        QProcess sender;
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(startCall(sender, "2006"));
        ASSERT_TRUE(sender.waitForFinished(10000));
        EXPECT_GE(took.elapsed(), 2000);
        EXPECT_EQ(sender.exitCode(), 1);
        const QByteArray err = sender.readAllStandardError();
        EXPECT_TRUE(err.contains("ticket 2006 at counter 03") && err.contains("(connection refused); given up"))
            << err.constData();
        EXPECT_EQ(err.count('\n'), 1) << err.constData();
        other.disconnectFromHost();
    }
    // Calls one right after another all reach the board.
    for (int call = 0; call < 10; ++call) {
        QProcess sender;
        ASSERT_TRUE(startCall(sender, QString::number(2010 + call)));
        ASSERT_TRUE(sender.waitForFinished(5000));
        EXPECT_EQ(sender.exitCode(), 0) << "call " << call << ": " << sender.readAllStandardError().constData();
    }
}

// Only "CMDOK" means the board took a call: a board that takes the connection and
// closes it without that answer (or answers anything else) has lost the call, so the
// demo's sender tries again and then gives it up on stderr with exit status 1, naming
// why. The first row shows that the fake board is one the sender can succeed with.
TEST(KesmarProgram, TheDemoSenderTakesOnlyCmdokAsACallTaken)
{
    enum class Close { Orderly, Reset, BySender };
    const struct {
        const char *what;
        QByteArray answer; // sent once the call has arrived
        Close close;
        int exitCode;
        QByteArray says; // the reason on stderr
    } cases[] = {
        {"answers CMDOK", "CMDOK", Close::Orderly, 0, ""},
        {"closes without answering", "", Close::Orderly, 1, "(closed without CMDOK)"},
        {"closes after part of the answer", "CMD", Close::Orderly, 1, "(closed without CMDOK)"},
        {"resets the connection", "", Close::Reset, 1, "(closed without CMDOK)"},
        {"answers something else", "ERROR", Close::BySender, 1, "(answered 'ERROR' instead of CMDOK)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTcpServer fakeBoard;
        ASSERT_TRUE(fakeBoard.listen(QHostAddress::LocalHost));
        QProcess sender;
        sender.start(TEST_SCRIPTS_DIR "/board-call", {"2005", "03", QString::number(fakeBoard.serverPort())});
        ASSERT_TRUE(sender.waitForStarted());
        QByteArray firstCall;
        QElapsedTimer waited;
        waited.start();
        while (sender.state() != QProcess::NotRunning && !sender.waitForFinished(0) && waited.elapsed() < 20000) {
            if (!fakeBoard.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> connection(fakeBoard.nextPendingConnection());
            QByteArray call;
            while (call.size() < 20 && connection->waitForReadyRead(5000))
                call += connection->readAll();
            if (firstCall.isEmpty())
                firstCall = call;
            connection->write(c.answer);
            connection->waitForBytesWritten(5000);
            if (c.close == Close::Reset) {
                const linger hardClose{1, 0};
                setsockopt(int(connection->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
                connection->abort();
            } else if (c.close == Close::Orderly) {
                connection->disconnectFromHost();
            }
            if (connection->state() != QAbstractSocket::UnconnectedState)
                connection->waitForDisconnected(5000);
        }
        ASSERT_EQ(sender.state(), QProcess::NotRunning) << "still sending after 20 seconds";
        EXPECT_EQ(firstCall, "ZEL-SEND DATA:200503");
        EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sender.exitCode(), c.exitCode);
        const QByteArray err = sender.readAllStandardError();
        if (c.exitCode == 0) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_TRUE(err.startsWith("board-call: ") && err.contains("ticket 2005 at counter 03") && err.contains(c.says)
                        && err.contains("given up")) << err.constData();
            EXPECT_EQ(err.count('\n'), 1) << err.constData();
        }
    }
}

TEST(KesmarProgram, ThousandShortConnectionsLeaveItServing)
{
    RunningBoard board;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        QTcpSocket socket;
        ASSERT_TRUE(board.connect(socket)) << "cycle " << cycle;
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(2000);
    }
    EXPECT_EQ(board.callOnNewConnection("ZEL-SEND DATA:123405"), "CMDOK");
    EXPECT_EQ(board.process.state(), QProcess::Running);
}

TEST(KesmarProgram, SigtermAndSigintEndItCleanly)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        RunningBoard board;
        QTcpSocket sender;
        ASSERT_TRUE(board.connect(sender));
        EXPECT_EQ(RunningBoard::call(sender, "ZEL-SEND DATA:123405"), "CMDOK");
        ::kill(pid_t(board.process.processId()), signal);
        ASSERT_TRUE(board.process.waitForFinished(10000));
        EXPECT_EQ(board.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(board.process.exitCode(), 0);
        EXPECT_TRUE(sender.state() == QAbstractSocket::UnconnectedState || sender.waitForDisconnected(5000))
            << "the board closed its socket";
    }
}

TEST(KesmarProgram, PlayingAClipSaysNothingOnStderrOfTheMissingSoundServerPlatformOrRuntimeFolder)
{
    RunningBoard board;
    // The board reads its folder at start-up: a clip every second from the next start.
    writeFile(board.dir.path() + "/pages/delay.txt", "1\r\n");
    QDir().mkpath(board.dir.path() + "/VIDEOS");
    QFile::copy(TEST_FIXTURES "/clip.mp4", board.dir.path() + "/VIDEOS/1.mp4");
    board.process.kill();
    board.process.waitForFinished();
    // As the README runs it, as root: without XDG_RUNTIME_DIR, which Qt reports.
    QProcessEnvironment env = board.process.processEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    board.process.setProcessEnvironment(env);
    board.process.start(TEST_BIN_DIR "/kesmar", {"--dir", board.dir.path(), "--port", QString::number(board.port)});
    ASSERT_TRUE(board.process.waitForStarted());
    QTest::qWait(4000);
    ::kill(pid_t(board.process.processId()), SIGTERM);
    ASSERT_TRUE(board.process.waitForFinished(10000));
    const QByteArray err = board.process.readAllStandardError();
    for (const char *noise : {"does not support", "Failed to connect", "PulseAudio", "XDG_RUNTIME_DIR"})
        EXPECT_FALSE(err.contains(noise)) << err.constData();
}

TEST(KesmarProgram, PortThatCannotBeListenedOnIsOneLineOnStderr)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    RunningBoard board(squatter.serverPort());
    const QByteArray line = "kesmar: cannot listen on port " + QByteArray::number(board.port) + ": ";
    QByteArray err;
    EXPECT_TRUE(QTest::qWaitFor([&] { err += board.process.readAllStandardError(); return err.contains(line); }, 10000))
        << err.constData();
    QTest::qWait(6000); // past one retry: still the one line
    err += board.process.readAllStandardError();
    EXPECT_EQ(err.count(line), 1) << err.constData();
    EXPECT_EQ(board.process.state(), QProcess::Running);

    squatter.close();
    QTcpSocket sender;
    ASSERT_TRUE(board.connect(sender)) << "taken once free";
    EXPECT_EQ(RunningBoard::call(sender, "ZEL-SEND DATA:123405"), "CMDOK");
}

TEST(KesmarProgram, RealPlayerPlaysAClipOnceAndReportsItsEnd)
{
    MediaClipPlayer player;
    QSignalSpy ended(&player, &ClipPlayer::endOfStream);
    QSignalSpy failed(&player, &ClipPlayer::failed);
    player.open(TEST_FIXTURES "/clip.mp4");
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty() || !failed.isEmpty(); }, 20000));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(player.isPlaying());

    player.close();
    player.open(TEST_FIXTURES "/no-such-clip.mp4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 20000));
    EXPECT_FALSE(player.isPlaying());
}

TEST(KesmarProgram, RotationShowsTheRealPlayerWhileTheClipPlays)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/pages/delay.txt", "1\r\n");
    BoardOptions options;
    options.dir = dir.path();
    options.port = freePort();
    QDir().mkpath(dir.path() + "/VIDEOS");
    QFile::copy(TEST_FIXTURES "/clip.mp4", dir.path() + "/VIDEOS/2.mp4");
    frmPageUp board(BoardSetup{options, nullptr, nullptr});
    board.showCentred();
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.Wmp()->isVisible(); }, 5000)) << "clip 2 starts, clip 1 is skipped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !board.Wmp()->isVisible(); }, 20000)) << "hidden at its end";
    EXPECT_EQ(board.videoNo(), 3);
}

} // namespace
