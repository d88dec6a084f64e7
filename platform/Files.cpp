#include "Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The test hooks are read by the writer thread too.
std::atomic<qint64> g_failAfter{-1};
std::atomic<int> g_syncDelayMs{0};
std::mutex g_syncDelayMutex;
QString g_syncDelayPath; // empty: every write's
std::function<void(const QString&)> g_writeObserver;
std::function<void(const QString&)> g_syncObserver;
std::atomic<bool> g_noLinks{false};
std::atomic<bool> g_noRenameFlags{false};
// Files whose last save failed and was reported.
QSet<QString> g_failingSaves;

void syncFolder(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        if (::fsync(fd) == 0 && g_syncObserver)
            g_syncObserver(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)));
        ::close(fd);
    }
}

int syncDelayMsFor(const QString& path)
{
    const int delay = g_syncDelayMs;
    if (delay <= 0)
        return 0;
    std::lock_guard lock(g_syncDelayMutex);
    return g_syncDelayPath.isEmpty() || g_syncDelayPath == path ? delay : 0;
}
} // namespace

namespace Files {

ReadResult read(const QString& path, QByteArray* out, qint64 maxBytes)
{
    out->clear();
    // Non-blocking, so that opening a FIFO returns at once; anything but a regular
    // file is then refused before a read could wait on it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    const qint64 limit = qMax<qint64>(maxBytes, 0);
    // One byte past the bound tells a file that is too large from one that fits.
    out->resize(qMin<qint64>(qMax<qint64>(st.st_size, 0), limit) + 1);
    qint64 got = 0;
    for (;;) {
        if (got == out->size()) {
            if (got > limit)
                break;
            out->resize(qMin<qint64>(got * 2 + 4096, limit + 1));
        }
        const ssize_t n = ::read(fd, out->data() + got, size_t(out->size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            out->clear();
            return ReadResult::Unreadable;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > limit) {
        out->truncate(limit);
        return ReadResult::TooLarge;
    }
    out->truncate(got);
    return ReadResult::Ok;
}

bool writeAtomic(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (!replaceAtomically(path, bytes, &reason)) {
        reportSaveFailure(path, reason);
        return false;
    }
    reportSaveSuccess(path);
    return true;
}

bool replaceAtomically(const QString& path, const QByteArray& bytes, QString* whyNot)
{
    QSaveFile f(path);
    // The system's own words for why: Qt's text for a failed write is often only
    // "Unknown error".
    const auto why = [&f] { return errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : f.errorString(); };
    errno = 0;
    if (!f.open(QIODevice::WriteOnly)) {
        *whyNot = why();
        return false;
    }
    QByteArray data = bytes;
    const qint64 failAfter = g_failAfter;
    const bool injectFault = failAfter >= 0 && failAfter < bytes.size();
    if (injectFault)
        data.truncate(failAfter);
    errno = 0;
    if (f.write(data) != data.size() || injectFault) {
        *whyNot = injectFault ? QStringLiteral("write failed (test)") : why();
        f.cancelWriting();
        f.commit();
        return false;
    }
    if (const int delay = syncDelayMsFor(path); delay > 0)
        ::usleep(useconds_t(delay) * 1000);
    // QSaveFile flushes and fsyncs the temporary file before the rename.
    errno = 0;
    if (!f.commit()) {
        *whyNot = why();
        return false;
    }
    syncFolder(path);
    if (g_writeObserver)
        g_writeObserver(path);
    return true;
}

bool keepAside(const QString& path, const QDateTime& now, QString* aside)
{
    aside->clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0)
        return true;
    const QString base = path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Two copies kept in the same second get "-2", "-3", ...: link and renameat2
    // refuse a name that is taken themselves, so no test-then-act race loses one.
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QByteArray asideName = QFile::encodeName(candidate);
        const int linked = g_noLinks ? (errno = EPERM, -1) : ::link(name.constData(), asideName.constData());
        if (linked == 0) {
            *aside = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // Where links are not supported (a folder), a rename moves it.
        int moved = g_noRenameFlags ? (errno = EINVAL, -1)
                                    : ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, asideName.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: a plain rename, over no name that is taken.
            struct stat taken = {};
            if (::lstat(asideName.constData(), &taken) == 0)
                continue;
            moved = ::rename(name.constData(), asideName.constData());
        }
        if (moved == 0) {
            *aside = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool keepDamagedAside(const QString& path, const QDateTime& now)
{
    // A folder of a settings file's name is no file of ours: it stays where it is, and
    // no write can replace it anyway.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        return false;
    QString aside;
    if (!keepAside(path, now, &aside))
        return false;
    if (!aside.isEmpty())
        std::fprintf(stderr, "ostrel: %s could not be read whole; kept it as %s before writing it anew\n",
                     qPrintable(QFileInfo(path).fileName()), qPrintable(QFileInfo(aside).fileName()));
    return true;
}

void reportSaveFailure(const QString& path, const QString& reason)
{
    if (g_failingSaves.contains(path))
        return;
    g_failingSaves.insert(path);
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: could not save %s: %s\n", qPrintable(program.isEmpty() ? QStringLiteral("ostrel") : program),
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(reason));
    std::fflush(stderr);
}

void reportSaveSuccess(const QString& path)
{
    g_failingSaves.remove(path);
}

LockResult lockForProcess(const QString& path, qint64* holderPid, QString* reason)
{
    *holderPid = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return LockResult::Unavailable;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *reason = QStringLiteral("not a regular file");
        return LockResult::Unavailable;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0)
        return LockResult::Taken; // the descriptor stays open: it holds the lock
    const int error = errno;
    if (error == EACCES || error == EAGAIN) {
        struct flock holder = {};
        holder.l_type = F_WRLCK;
        holder.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK)
            *holderPid = holder.l_pid > 0 ? holder.l_pid : 0;
        ::close(fd);
        return LockResult::HeldByOther;
    }
    ::close(fd);
    *reason = QString::fromLocal8Bit(std::strerror(error));
    return LockResult::Unavailable;
}

bool isTemporaryOf(const QString& entryName, QString* fileName)
{
    // QSaveFile's temporary: the name, a dot and six random letters.
    static const QRegularExpression pattern(QStringLiteral("^(.+)\\.[A-Za-z]{6}$"));
    const QRegularExpressionMatch m = pattern.match(entryName);
    if (!m.hasMatch())
        return false;
    *fileName = m.captured(1);
    return true;
}

int removeStaleTemporaries(const QString& folder, const std::function<bool(const QString& fileName)>& owns)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        QString target;
        if (!isTemporaryOf(entry, &target) || !owns(target))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat st = {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

void failWritesAfterBytesForTesting(qint64 bytes) { g_failAfter = bytes; }
void delaySyncsForTesting(int ms, const QString& onlyPath)
{
    std::lock_guard lock(g_syncDelayMutex);
    g_syncDelayPath = onlyPath;
    g_syncDelayMs = ms;
}
void observeSyncsForTesting(std::function<void(const QString& path)> observer) { g_syncObserver = std::move(observer); }
void refuseLinksForTesting(bool noLinks, bool noRenameFlags)
{
    g_noLinks = noLinks;
    g_noRenameFlags = noRenameFlags;
}
void observeWritesForTesting(std::function<void(const QString& path)> observer) { g_writeObserver = std::move(observer); }

} // namespace Files
