// Sends call messages to a running kesmar on one loopback connection, each waiting for
// its "CMDOK", and reports the median round trip and the board's resident memory.
//
//   bench_board_calls [timed-calls=10000] [total-calls=100000]

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

long residentKiB(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

bool call(QTcpSocket &socket, int n)
{
    const QByteArray number = QByteArray::number(1000 + n % 9000);
    socket.write("ZEL-SEND DATA:" + number + QByteArray::number(10 + n % 90));
    socket.flush();
    QByteArray reply;
    while (reply.size() < 5) {
        if (!socket.waitForReadyRead(5000))
            return false;
        reply += socket.readAll();
    }
    return reply == "CMDOK";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int timedCalls = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int totalCalls = argc > 2 ? std::max(2000, atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();

    QProcess board;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    board.setProcessEnvironment(env);
    board.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    board.start(KESMAR_PATH, {"--dir", dir.path(), "--port", QString::number(port)});
    if (!board.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", KESMAR_PATH);
        return 1;
    }

    QTcpSocket socket;
    for (int attempt = 0; attempt < 100 && socket.state() != QAbstractSocket::ConnectedState; ++attempt) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(1000)) {
            socket.abort();
            QThread::msleep(50);
        }
    }
    if (socket.state() != QAbstractSocket::ConnectedState) {
        std::fprintf(stderr, "cannot connect to the board\n");
        return 1;
    }

    int done = 0;
    auto run = [&](int until, std::vector<double> *timings) {
        for (; done < until; ++done) {
            const auto start = std::chrono::steady_clock::now();
            if (!call(socket, done)) {
                std::fprintf(stderr, "call %d got no CMDOK\n", done);
                return false;
            }
            if (timings)
                timings->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return true;
    };

    std::vector<double> timings;
    if (!run(1000, nullptr))
        return 1;
    const long rssAfter1000 = residentKiB(board.processId());
    if (!run(1000 + timedCalls, &timings) || !run(totalCalls, nullptr))
        return 1;
    const long rssAfterAll = residentKiB(board.processId());

    std::sort(timings.begin(), timings.end());
    const auto at = [&](double q) { return timings[size_t(q * double(timings.size() - 1))]; };
    std::printf("calls timed: %zu on one connection\n", timings.size());
    std::printf("round trip ms: median %.3f, p90 %.3f, p99 %.3f, max %.3f (target: median <= 2)\n", at(0.5), at(0.9),
                at(0.99), timings.back());
    std::printf("board RSS KiB: after 1000 calls %ld, after %d calls %ld, growth %ld (target: <= 2048)\n", rssAfter1000,
                totalCalls, rssAfterAll, rssAfterAll - rssAfter1000);

    board.kill();
    board.waitForFinished();
    return 0;
}
