#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// The board's call server: one client at a time. While a client is connected nothing
// listens, so a second client is refused by the system; when the client leaves, or its
// connection fails, the server listens again. Each receive is one message.
class CallServer : public QObject
{
    Q_OBJECT
public:
    // An empty allow-list admits the loopback addresses only.
    explicit CallServer(QList<QHostAddress> allowed, QObject *parent = nullptr);
    ~CallServer() override;

    // Starts listening on the port; when that fails, reports it and tries again every
    // few seconds.
    void Listen(quint16 port);
    void Close();

    bool isListening() const;
    // The connected client, or null.
    QTcpSocket *connection() const { return connection_; }

    bool isAllowed(const QHostAddress &peer) const;

    // Keep-alive timings on the accepted connection: a sender that vanished is noticed
    // within about a minute.
    static constexpr int kKeepIdleSeconds = 20;
    static constexpr int kKeepIntervalSeconds = 5;
    static constexpr int kKeepCount = 4;
    static constexpr int kRetryListenMs = 5000;

signals:
    // One call message taken, before its reply goes out.
    void callReceived(const QByteArray &stt, const QByteArray &soquay);
    // A socket failure, with its number as the operators know it.
    void socketError(int number);

private:
    void tryListen();
    void onNewConnection();
    void onReadyRead();
    void onConnectionError(QAbstractSocket::SocketError error);
    void dropConnection();
    void releaseConnection();
    void configure(QTcpSocket *socket);

    QList<QHostAddress> allowed_;
    QTcpServer *server_;
    QTcpSocket *connection_ = nullptr;
    int endProbe_ = -1; // a duplicate of the connection's descriptor, or -1
    quint16 port_ = 0;
    bool closed_ = true;
    bool listenFailureShown_ = false;
    QTimer retry_;
};

// The number shown when a sender resets its connection.
constexpr int kConnectionResetNumber = 10054;

// The error number shown for a socket failure, in the numbering of the board's
// original platform (10054 for a connection reset, and so on).
int socketErrorNumber(QAbstractSocket::SocketError error);
