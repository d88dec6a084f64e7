#include "VniTable.h"

#include "BoundedFile.h"

#include <QDir>
#include <QFile>

QByteArray VniCodeTable::entry(int code) const
{
    if (code < kFirstCode || code > kLastCode)
        return QByteArray();
    return entries_[code - kFirstCode];
}

bool VniCodeTable::parse(const QByteArray& file)
{
    clear();
    int code = kFirstCode;
    qsizetype i = 0;
    const qsizetype n = file.size();
    while (i < n) {
        qsizetype end = i;
        while (end < n && file[end] != '\r' && file[end] != '\n')
            ++end;
        if (code > kLastCode) {
            clear(); // there is no display code 256
            return false;
        }
        entries_[code - kFirstCode] = file.mid(i, end - i);
        ++code;
        i = end;
        if (i < n && file[i] == '\r')
            ++i;
        if (i < n && file[i] == '\n')
            ++i;
    }
    return true;
}

bool LoadVniTable(const QString& dataDir, VniCodeTable& VniTable)
{
    VniTable.clear();
    const QString path = QDir(dataDir).filePath(QString::fromLatin1(VniCodeTable::kFileName));
    QByteArray bytes;
    switch (BoundedFile::read(path, VniCodeTable::kMaxFileBytes, &bytes)) {
    case BoundedFile::ReadResult::Ok:
        return VniTable.parse(bytes);
    case BoundedFile::ReadResult::Missing: {
        // Created empty only when missing: an installed read-only table is never
        // opened for writing.
        QFile created(path);
        return created.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    case BoundedFile::ReadResult::Unreadable:
    case BoundedFile::ReadResult::TooLarge:
        break;
    }
    return false;
}
