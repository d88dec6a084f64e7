#pragma once

#include "ClipPlayer.h"
#include "frmPageUp.h"

#include <QFile>
#include <QLabel>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <ostream>
#include <sys/socket.h>

// Readable failures for the row texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// A free loopback port for one board.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Records what the rotation asks of the player; the test decides when a clip ends.
class FakePlayer : public ClipPlayer
{
public:
    QWidget *view() override { return view_; }
    void close() override { playing = false; }
    void open(const QString &path) override
    {
        opened.append(QFileInfo(path).fileName());
        playing = !failOpen;
        if (failOpen)
            emit failed();
    }
    bool isPlaying() const override { return playing; }
    void finish()
    {
        playing = false;
        emit endOfStream();
    }

    QWidget *view_ = new QWidget; // the board window takes it over
    QStringList opened;
    bool playing = false;
    bool failOpen = false;
};

// A board window on a temporary folder, a free port and a fake player.
struct BoardUnderTest
{
    explicit BoardUnderTest(const QList<QHostAddress> &allowed = {}, const std::function<void(const QString &)> &prepare = {})
    {
        if (prepare)
            prepare(dir.path());
        BoardOptions options;
        options.dir = dir.path();
        options.port = port;
        options.allowed = allowed;
        player = new FakePlayer;
        board = std::make_unique<frmPageUp>(BoardSetup{options, player, nullptr});
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < 5; ++row)
            texts << board->lblNumIn(row)->text() + "|" + board->lblTable(row)->text();
        return texts;
    }

    QTemporaryDir dir;
    quint16 port = freePort();
    FakePlayer *player = nullptr;
    std::unique_ptr<frmPageUp> board;
};

// A call sender in the test's own thread: every wait keeps the event loop turning so
// the board in the same thread can answer.
struct Sender
{
    explicit Sender(const QHostAddress &local = {})
    {
        if (!local.isNull())
            socket.bind(local);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { reply += socket.readAll(); });
    }

    bool connectTo(quint16 port, const QHostAddress &host = QHostAddress::LocalHost)
    {
        socket.connectToHost(host, port);
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState
                                              || socket.state() == QAbstractSocket::UnconnectedState; }, 5000)
            && socket.state() == QAbstractSocket::ConnectedState;
    }

    // Hands the whole message to the system in one call, so the board can take it in
    // one receive (the socket's own buffer would pass it on in pieces).
    void send(const QByteArray &bytes)
    {
        const int fd = int(socket.socketDescriptor());
        const int bufferSize = 1 << 20;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
        const qint64 sent = socket.bytesToWrite() == 0 ? ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) : 0;
        if (sent < bytes.size())
            socket.write(bytes.mid(qMax<qint64>(sent, 0)));
        (void)QTest::qWaitFor([this] { return socket.bytesToWrite() == 0; }, 5000);
    }

    bool waitReply(qsizetype size) { return QTest::qWaitFor([&] { return reply.size() >= size; }, 5000); }

    // Sends one message and closes the sending side, then collects every byte the board
    // sends until it closes too: the whole reply, with no guessing how long to wait.
    QByteArray exchangeAndLeave(const QByteArray &message)
    {
        send(message);
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        (void)QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
        reply += socket.readAll();
        return reply;
    }

    QTcpSocket socket;
    QByteArray reply;
};
