#include "DataFolder.h"

#include "ConfigStores.h"
#include "Files.h"
#include "ServiceHours.h"
#include "SoundSettings.h"
#include "TicketTitles.h"
#include "ViewNumStore.h"

#include <QDir>
#include <QRegularExpression>

#include <cstdio>

namespace DataFolder {

bool isOwnFile(const QString& fileName)
{
    static const QRegularExpression dayFile(QStringLiteral("^[0-9]{6}num\\.txt$"));
    static const QRegularExpression messageFile(QStringLiteral("^rtfText[0-4]$"));
    static const QStringList settingsFiles = {
        QString::fromLatin1(ConfigStores::kGroupsFile),
        QString::fromLatin1(ConfigStores::kSecondaryFile),
        QString::fromLatin1(ConfigStores::kFloorsFile),
        QString::fromLatin1(ServiceHours::FileName),
        QString::fromLatin1(SoundSettings::FileName),
        QString::fromLatin1(TicketTitles::FileName),
        QString::fromLatin1(ViewNumStore::kFileName),
    };
    return dayFile.match(fileName).hasMatch() || messageFile.match(fileName).hasMatch() ||
           settingsFiles.contains(fileName);
}

bool lockForThisConsole(const QString& dataDir)
{
    const QString folder = QDir::toNativeSeparators(dataDir);
    qint64 holder = 0;
    QString reason;
    switch (Files::lockForProcess(QDir(dataDir).filePath(QString::fromLatin1(LockFileName)), &holder, &reason)) {
    case Files::LockResult::Taken:
        return true;
    case Files::LockResult::HeldByOther:
        if (holder > 0)
            std::fprintf(stderr, "ostrel: the folder %s is in use by another ostrel (process %lld)\n", qPrintable(folder),
                         static_cast<long long>(holder));
        else
            std::fprintf(stderr, "ostrel: the folder %s is in use by another ostrel\n", qPrintable(folder));
        return false;
    case Files::LockResult::Unavailable:
        std::fprintf(stderr, "ostrel: cannot lock the folder %s (%s); going on without the lock\n", qPrintable(folder),
                     qPrintable(reason));
        return true;
    }
    return true;
}

int removeStaleSaveTemporaries(const QString& dataDir)
{
    const int removed = Files::removeStaleTemporaries(dataDir, isOwnFile);
    if (removed > 0)
        std::fprintf(stderr, "ostrel: removed %d temporary file(s) of interrupted saves from %s\n", removed,
                     qPrintable(QDir::toNativeSeparators(dataDir)));
    return removed;
}

} // namespace DataFolder
