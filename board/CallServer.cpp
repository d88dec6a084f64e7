#include "CallServer.h"

#include "CallMessage.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray kReply = "CMDOK";

QHostAddress plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

// Whether the connection behind this descriptor ended with a reset from the sender.
// Qt reports a reset like an orderly close, and has closed its own descriptor by then;
// the kernel still knows: a reset closes the socket at once (an orderly close leaves it
// waiting for our side), and a reset that only answered our reply after the sender's
// orderly close leaves its "broken pipe" unread.
bool endedWithReset(int fd)
{
    tcp_info info{};
    socklen_t infoSize = sizeof info;
    int pending = 0;
    socklen_t pendingSize = sizeof pending;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) != 0
        || getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pendingSize) != 0)
        return false;
    return info.tcpi_state == TCP_CLOSE && pending != EPIPE;
}
}

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return kConnectionResetNumber;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10053;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::TemporaryError: return 10035;
    default: return 10000; // no counterpart: the base of that numbering
    }
}

CallServer::CallServer(QList<QHostAddress> allowed, QObject *parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    for (const QHostAddress &a : allowed)
        allowed_.append(plainAddress(a));
    // A connection waiting while another is taken is dropped on accept anyway.
    server_->setMaxPendingConnections(1);
    connect(server_, &QTcpServer::newConnection, this, &CallServer::onNewConnection);
    connect(server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        emit socketError(socketErrorNumber(error));
        server_->close();
        tryListen();
    });
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryListenMs);
    connect(&retry_, &QTimer::timeout, this, &CallServer::tryListen);
}

CallServer::~CallServer() { Close(); }

void CallServer::Listen(quint16 port)
{
    port_ = port;
    closed_ = false;
    listenFailureShown_ = false;
    tryListen();
}

void CallServer::Close()
{
    closed_ = true;
    retry_.stop();
    releaseConnection();
    server_->close();
}

bool CallServer::isListening() const { return server_->isListening(); }

bool CallServer::isAllowed(const QHostAddress &peer) const
{
    const QHostAddress address = plainAddress(peer);
    if (allowed_.isEmpty())
        return address.isLoopback();
    return allowed_.contains(address);
}

void CallServer::tryListen()
{
    if (closed_ || connection_ || server_->isListening())
        return;
    if (server_->listen(QHostAddress::Any, port_)) {
        listenFailureShown_ = false;
        return;
    }
    // Say it once per failure, not at every retry.
    if (!listenFailureShown_) {
        listenFailureShown_ = true;
        // Also where a headless board's operator looks.
        std::fprintf(stderr, "%s: cannot listen on port %u: %s; trying again every %d seconds\n",
                     qPrintable(QCoreApplication::applicationName()), unsigned(port_),
                     qPrintable(server_->errorString()), kRetryListenMs / 1000);
        emit socketError(socketErrorNumber(server_->serverError()));
    }
    retry_.start();
}

void CallServer::onNewConnection()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        if (connection_ || !isAllowed(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Stop listening while this client is served: others are refused at once.
        server_->close();
        connection_ = socket;
        // A second handle on the socket, so its end can still be examined after Qt closed it.
        endProbe_ = fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        socket->setParent(this);
        configure(socket);
        connect(socket, &QTcpSocket::readyRead, this, &CallServer::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &CallServer::dropConnection);
        connect(socket, &QTcpSocket::errorOccurred, this, &CallServer::onConnectionError);
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &CallServer::onReadyRead, Qt::QueuedConnection);
    }
}

void CallServer::configure(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(socket->socketDescriptor());
    const int idle = kKeepIdleSeconds, interval = kKeepIntervalSeconds, count = kKeepCount;
    // Unanswered data would hold the connection past the keep-alive; bound that too.
    const unsigned userTimeoutMs = unsigned(idle + interval * count) * 1000u;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
}

void CallServer::onReadyRead()
{
    if (!connection_)
        return;
    // One receive is one whole message: nothing carries over to the next.
    const QByteArray received = connection_->readAll();
    const std::optional<CallMessage> call = parseCallMessage(received);
    if (!call)
        return;
    emit callReceived(call->stt, call->soquay);
    if (!call->stt.isEmpty() && connection_) {
        connection_->write(kReply);
        // Out now: a sender that sent and closed its side still gets its reply.
        connection_->flush();
    }
}

void CallServer::onConnectionError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The client leaving is its normal end, followed by disconnected; a reset is a
        // failure like the others.
        if (endProbe_ < 0 || !endedWithReset(endProbe_))
            return;
        emit socketError(kConnectionResetNumber);
    } else {
        emit socketError(socketErrorNumber(error));
    }
    dropConnection();
}

void CallServer::releaseConnection()
{
    if (!connection_)
        return;
    connection_->disconnect(this);
    connection_->abort();
    connection_->deleteLater();
    connection_ = nullptr;
    if (endProbe_ >= 0)
        ::close(endProbe_);
    endProbe_ = -1;
}

void CallServer::dropConnection()
{
    releaseConnection();
    tryListen();
}
