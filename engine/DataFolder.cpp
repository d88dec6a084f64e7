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

int removeStaleSaveTemporaries(const QString& dataDir)
{
    const int removed = Files::removeStaleTemporaries(dataDir, isOwnFile);
    if (removed > 0)
        std::fprintf(stderr, "ostrel: removed %d temporary file(s) of interrupted saves from %s\n", removed,
                     qPrintable(QDir::toNativeSeparators(dataDir)));
    return removed;
}

} // namespace DataFolder
