#include "RawPrinterPort.h"

#include "SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

QString FilePrinterPort::devicePath() const
{
    return settings_.value(QStringLiteral("PORTS"), QStringLiteral("LPT1"), QStringLiteral("/dev/lp0"));
}

bool FilePrinterPort::open()
{
    close();
    const QString path = devicePath();
    if (path.isEmpty())
        return false;
    // Printing to a file creates it; a missing device must not become a file in /dev.
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!path.startsWith(QLatin1String("/dev/")))
        flags |= O_CREAT;
    fd_ = ::open(QFile::encodeName(path).constData(), flags, 0644);
    return fd_ >= 0;
}

bool FilePrinterPort::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A busy or off-line printer: wait for room, but not for ever.
            const qint64 left = WriteTimeoutMs - waited.elapsed();
            if (left <= 0)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, int(left)) < 0 && errno != EINTR)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void FilePrinterPort::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
