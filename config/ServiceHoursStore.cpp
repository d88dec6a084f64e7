#include "ServiceHoursStore.h"

#include "Files.h"
#include "WavePlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ServiceHoursStore::ServiceHoursStore(QString dataDir, PlayerSource player)
    : dir_(std::move(dataDir)), player_(std::move(player))
{
}

ServiceHours& ServiceHoursStore::hours()
{
    if (!hours_) {
        hours_ = std::make_unique<ServiceHours>();
        readFile();
    }
    return *hours_;
}

QString ServiceHoursStore::filePath() const
{
    return QDir(dir_).filePath(QString::fromLatin1(ServiceHours::FileName));
}

void ServiceHoursStore::LoadTimes()
{
    if (hours_)
        readFile();
    else
        hours(); // creating the values loads them
}

void ServiceHoursStore::readFile()
{
    QByteArray data;
    // A file larger than the format allows is damaged: what was read of it counts.
    const Files::ReadResult result = Files::read(filePath(), &data, ServiceHours::MaxFileBytes);
    if (result == Files::ReadResult::Ok || result == Files::ReadResult::TooLarge)
        hours_->readFrom(data);
}

bool ServiceHoursStore::SaveTimes()
{
    return Files::writeAtomic(filePath(), hours().toBytes());
}

QString ServiceHoursStore::slotFilePath(int slot)
{
    const QByteArray path = hours().playFile(slot);
    if (path.isEmpty())
        return QString();
    return QDir(dir_).absoluteFilePath(QFile::decodeName(path));
}

void ServiceHoursStore::cmdPlay_Click(int slot)
{
    const QString path = slotFilePath(slot);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    WavePlayer* player = player_ ? player_() : nullptr;
    if (!player)
        return;
    // A file the player cannot play is ignored: no message, no end event.
    if (player->open(path))
        player->play();
}
