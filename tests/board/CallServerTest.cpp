#include "BoardTestSupport.h"
#include "BoardOptions.h"
#include "CallServer.h"

#include <QMessageBox>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace {

const QStringList kEmptyRows = {"----|--", "----|--", "----|--", "----|--", "----|--"};

bool waitListening(const BoardUnderTest &b)
{
    return QTest::qWaitFor([&] { return b.board->tcpServer()->isListening(); }, 5000);
}

QStringList rowsWithBottom(const QString &bottom)
{
    QStringList rows = kEmptyRows.mid(1);
    rows << bottom;
    return rows;
}

struct MessageCase
{
    const char *name;
    QByteArray received;
    QStringList rows; // expected rows 0 to 4 after the receive
    QByteArray reply;
};

// Each receive on a fresh board, from a sender that sends it and leaves: the board's
// whole answer is what arrives before it closes in turn.
TEST(CallServer, EachReceiveIsOneMessage)
{
    const QList<MessageCase> cases = {
        {"plain call", "ZEL-SEND DATA:123405", rowsWithBottom("1234|05"), "CMDOK"},
        {"no counter", "ZEL-SEND DATA:1234", rowsWithBottom("1234|"), "CMDOK"},
        {"nothing after colon", "ZEL-SEND DATA:", rowsWithBottom("|"), ""},
        {"lower-case keyword", "zel-send data:123405", kEmptyRows, ""},
        {"blank for colon", "ZEL-SEND DATA 123405", kEmptyRows, ""},
        {"colon before keyword", ":123405ZEL-SEND DATA", rowsWithBottom("1234|05"), "CMDOK"},
        {"first colon counts", "ID:7 ZEL-SEND DATA:123405", rowsWithBottom("7 ZE|L-"), "CMDOK"},
        {"two messages, one call", "ZEL-SEND DATA:123405ZEL-SEND DATA:567806", rowsWithBottom("1234|05"), "CMDOK"},
        {"line end kept", "ZEL-SEND DATA:12\r\n", rowsWithBottom("12\r\n|"), "CMDOK"},
        {"short counter", "ZEL-SEND DATA:12340", rowsWithBottom("1234|0"), "CMDOK"},
        {"colon at the last position", "ZEL-SEND DATA" + QByteArray(32748, 'x') + ":123405", rowsWithBottom("1234|05"), "CMDOK"},
        {"colon one past it", "ZEL-SEND DATA" + QByteArray(32749, 'x') + ":123405", kEmptyRows, ""},
        {"keyword at the last position", ":123405" + QByteArray(32766 - 7, 'x') + "ZEL-SEND DATA", rowsWithBottom("1234|05"), "CMDOK"},
        {"keyword past it", ":123405" + QByteArray(32767 - 7, 'x') + "ZEL-SEND DATA", kEmptyRows, ""},
        {"binary bytes", QByteArray("\0\xff\x01ZEL-SEND DATA:\x02\0" "9\xff" "AB", 23), rowsWithBottom(QString::fromUtf8("\x02") + QChar(0) + "9" + QChar(0x00FF) + "|AB"), "CMDOK"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        BoardUnderTest b;
        ASSERT_TRUE(waitListening(b));
        Sender sender;
        ASSERT_TRUE(sender.connectTo(b.port));
        EXPECT_EQ(sender.exchangeAndLeave(c.received), c.reply);
        EXPECT_EQ(b.rows(), c.rows);
        EXPECT_TRUE(waitListening(b)) << "listens again once the sender has left";
        EXPECT_EQ(b.board->errorBox(), nullptr) << "leaving is no error";
    }
}

// Senders that leave in an orderly way, even before the reply reached them: no error box.
TEST(CallServer, OrderlyClosesShowNoError)
{
    BoardUnderTest b;
    ASSERT_TRUE(waitListening(b));
    for (const bool waitForReply : {true, false}) {
        SCOPED_TRACE(waitForReply);
        Sender sender;
        ASSERT_TRUE(sender.connectTo(b.port));
        sender.send("ZEL-SEND DATA:123405");
        if (waitForReply) {
            ASSERT_TRUE(sender.waitReply(5));
        }
        // The reply of a sender that closed without waiting comes back as a reset.
        sender.socket.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.board->tcpServer()->connection() == nullptr; }, 5000));
        ASSERT_TRUE(waitListening(b));
        QTest::qWait(100);
        EXPECT_EQ(b.board->errorBox(), nullptr);
    }
}

TEST(CallServer, SixCallsOnOneConnectionKeepTheLastFive)
{
    BoardUnderTest b;
    ASSERT_TRUE(waitListening(b));
    Sender sender;
    ASSERT_TRUE(sender.connectTo(b.port));
    for (int call = 1; call <= 6; ++call) {
        sender.send("ZEL-SEND DATA:" + QByteArray::number(1000 + call) + "0" + QByteArray::number(call));
        ASSERT_TRUE(sender.waitReply(5 * call));
    }
    EXPECT_EQ(sender.reply, QByteArray("CMDOK").repeated(6));
    EXPECT_EQ(b.rows(), QStringList({"1002|02", "1003|03", "1004|04", "1005|05", "1006|06"}));

    // A sender that vanished without closing is noticed by keep-alive within a minute.
    const int fd = int(b.board->tcpServer()->connection()->socketDescriptor());
    int idle = 0, interval = 0, count = 0, keepAlive = 0;
    socklen_t len = sizeof(int);
    getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &len);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &len);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &len);
    getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &len);
    EXPECT_TRUE(keepAlive);
    EXPECT_LE(idle + interval * count, 60);
}

TEST(CallServer, SecondSenderIsRefusedUntilTheFirstLeaves)
{
    BoardUnderTest b;
    ASSERT_TRUE(waitListening(b));
    Sender first;
    ASSERT_TRUE(first.connectTo(b.port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.board->tcpServer()->connection() != nullptr; }, 5000));

    // The first sender has sent nothing: the board holds it and listens to nobody else.
    Sender second;
    EXPECT_FALSE(second.connectTo(b.port));
    EXPECT_EQ(second.socket.error(), QAbstractSocket::ConnectionRefusedError);

    first.socket.disconnectFromHost();
    ASSERT_TRUE(waitListening(b));
    Sender again;
    ASSERT_TRUE(again.connectTo(b.port));
    again.send("ZEL-SEND DATA:200112");
    ASSERT_TRUE(again.waitReply(5));
    EXPECT_EQ(again.reply, "CMDOK");
    EXPECT_EQ(b.rows(), rowsWithBottom("2001|12"));
}

TEST(CallServer, SenderOutsideTheAllowListChangesNothing)
{
    BoardUnderTest b({QHostAddress("127.0.0.2")});
    ASSERT_TRUE(waitListening(b));

    Sender stranger; // from 127.0.0.1
    ASSERT_TRUE(stranger.connectTo(b.port, QHostAddress("127.0.0.1")));
    stranger.socket.write("ZEL-SEND DATA:666601");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
        << "closed at once";
    EXPECT_EQ(stranger.reply, "");
    EXPECT_EQ(b.rows(), kEmptyRows);
    EXPECT_TRUE(b.board->tcpServer()->isListening()) << "the stranger locks nobody out";

    Sender allowed(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(allowed.connectTo(b.port, QHostAddress("127.0.0.1")));
    EXPECT_EQ(allowed.exchangeAndLeave("ZEL-SEND DATA:123405"), "CMDOK");
    EXPECT_EQ(b.rows(), rowsWithBottom("1234|05"));
}

TEST(CallServer, AllowListDecidesWhichSendersAreTaken)
{
    struct Case
    {
        QStringList arguments; // the --allow options given
        const char *peer;
        bool taken;
    };
    const QList<Case> cases = {
        {{}, "127.0.0.1", true},
        {{}, "::ffff:127.0.0.1", true},
        {{}, "::1", true},
        {{}, "10.0.0.5", false},
        {{}, "::ffff:10.0.0.5", false},
        {{"--allow", "10.0.0.5"}, "10.0.0.5", true},
        {{"--allow", "10.0.0.5"}, "::ffff:10.0.0.5", true},
        {{"--allow", "10.0.0.5"}, "127.0.0.1", false},
        {{"--allow", "10.0.0.5"}, "10.0.0.6", false},
        // Repeated options add up, as do the addresses of one option.
        {{"--allow", "10.0.0.5", "--allow", "192.168.1.20,::1"}, "10.0.0.5", true},
        {{"--allow", "10.0.0.5", "--allow", "192.168.1.20,::1"}, "192.168.1.20", true},
        {{"--allow", "10.0.0.5", "--allow", "192.168.1.20,::1"}, "::1", true},
        {{"--allow", "10.0.0.5", "--allow", "192.168.1.20,::1"}, "127.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.arguments.join(' ') + " from " + c.peer).toStdString());
        const BoardCommandLine command = parseBoardOptions(QStringList{"kesmar"} + c.arguments);
        ASSERT_TRUE(command.options) << command.text.toStdString();
        const CallServer server(command.options->allowed);
        EXPECT_EQ(server.isAllowed(QHostAddress(c.peer)), c.taken);
    }
}

TEST(CallServer, ResetConnectionAndSocketErrorBothLeadBackToListening)
{
    BoardUnderTest b;
    ASSERT_TRUE(waitListening(b));

    // A sender that resets its connection instead of closing it.
    Sender resetting;
    ASSERT_TRUE(resetting.connectTo(b.port));
    resetting.send("ZEL-SEND DATA:111101");
    ASSERT_TRUE(resetting.waitReply(5));
    const linger hardClose{1, 0};
    setsockopt(int(resetting.socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
    resetting.socket.abort();
    ASSERT_TRUE(waitListening(b));
    ASSERT_NE(b.board->errorBox(), nullptr) << "a reset is shown like any other failure";
    EXPECT_EQ(b.board->errorBox()->text(), "Error +10054 !");
    EXPECT_TRUE(b.board->errorBox()->isVisible());
    b.board->errorBox()->hide();

    // Any other failure of the connection shows its number in one reused box, and the
    // board goes on taking calls.
    for (int failure = 0; failure < 2; ++failure) {
        Sender sender;
        ASSERT_TRUE(sender.connectTo(b.port));
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.board->tcpServer()->connection() != nullptr; }, 5000));
        emit b.board->tcpServer()->connection()->errorOccurred(QAbstractSocket::NetworkError);
        ASSERT_NE(b.board->errorBox(), nullptr);
        EXPECT_EQ(b.board->errorBox()->text(), "Error +10053 !");
        EXPECT_TRUE(b.board->errorBox()->isVisible());
        EXPECT_FALSE(b.board->errorBox()->isModal());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sender.socket.state() == QAbstractSocket::UnconnectedState; }, 5000))
            << "the failed connection is closed";
        ASSERT_TRUE(waitListening(b));
    }
    EXPECT_EQ(b.board->findChildren<QMessageBox *>().size(), 1);

    Sender after;
    ASSERT_TRUE(after.connectTo(b.port));
    EXPECT_EQ(after.exchangeAndLeave("ZEL-SEND DATA:222202"), "CMDOK");
    EXPECT_EQ(b.rows(), QStringList({"----|--", "----|--", "----|--", "1111|01", "2222|02"}));
}

TEST(CallServer, PortInUseIsReportedAndTakenOnceFree)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 0));
    const quint16 port = squatter.serverPort();
    CallServer server({});
    QList<int> errors;
    QObject::connect(&server, &CallServer::socketError, [&](int number) { errors << number; });
    server.Listen(port);
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(errors, QList<int>{10048});

    squatter.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.isListening(); }, 3 * CallServer::kRetryListenMs));
    EXPECT_EQ(errors.size(), 1) << "reported once, not at every retry";
}

TEST(CallServer, RandomBytesLeaveTheBoardServing)
{
    BoardUnderTest b;
    ASSERT_TRUE(waitListening(b));
    QByteArray noise(1 << 20, '\0');
    QRandomGenerator generator(6005);
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    noise.replace("ZEL-SEND DATA", "zel-send data"); // pure noise, never a call

    Sender sender;
    ASSERT_TRUE(sender.connectTo(b.port));
    sender.send(noise);
    // The call must come in a receive of its own: wait until the board has taken every
    // byte of the noise, however long a loaded machine takes for it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        int unsent = 0, unread = 0;
        QTcpSocket *connection = b.board->tcpServer()->connection();
        return connection && ioctl(int(sender.socket.socketDescriptor()), SIOCOUTQ, &unsent) == 0 && unsent == 0
            && ioctl(int(connection->socketDescriptor()), FIONREAD, &unread) == 0 && unread == 0
            && connection->bytesAvailable() == 0;
    }, 30000));
    sender.send("ZEL-SEND DATA:123405");
    ASSERT_TRUE(sender.waitReply(5));
    EXPECT_EQ(sender.reply, "CMDOK");
    EXPECT_EQ(b.rows(), rowsWithBottom("1234|05"));
}

} // namespace
