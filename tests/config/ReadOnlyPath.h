#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

// Makes a file or folder read-only for the test's lifetime. Permissions do not stop
// root, so as root it is also made immutable; ok() is false when neither works here.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path) : path_(path), folder_(QFileInfo(path).isDir())
    {
        QFile::setPermissions(path_, folder_ ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
        if (writable())
            immutable_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
        ok_ = !writable();
    }
    ~ReadOnlyPath()
    {
        if (immutable_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | (folder_ ? QFile::ExeOwner : QFile::Permissions()));
    }
    bool ok() const { return ok_; }

private:
    bool writable() const
    {
        if (!folder_)
            return QFile(path_).open(QIODevice::ReadWrite);
        QFile probe(QDir(path_).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }

    QString path_;
    bool folder_;
    bool immutable_ = false;
    bool ok_ = false;
};
