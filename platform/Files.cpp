#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {
qint64 g_failAfter = -1;

void syncFolder(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

namespace Files {

ReadResult read(const QString& path, QByteArray* out)
{
    out->clear();
    QFile f(path);
    if (!f.exists())
        return ReadResult::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    *out = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        out->clear();
        return ReadResult::Unreadable;
    }
    return ReadResult::Ok;
}

bool writeAtomic(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray data = bytes;
    const bool injectFault = g_failAfter >= 0 && g_failAfter < bytes.size();
    if (injectFault)
        data.truncate(g_failAfter);
    if (f.write(data) != data.size() || injectFault) {
        f.cancelWriting();
        f.commit();
        return false;
    }
    // QSaveFile flushes and fsyncs the temporary file before the rename.
    if (!f.commit())
        return false;
    syncFolder(path);
    return true;
}

void failWritesAfterBytesForTesting(qint64 bytes) { g_failAfter = bytes; }

} // namespace Files
