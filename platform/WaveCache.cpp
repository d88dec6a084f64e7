#include "WaveCache.h"

#include "Files.h"

#include <QFileInfo>

std::shared_ptr<const DecodedWave> WaveCache::load(const QString& path, QString* why)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        if (why)
            *why = QStringLiteral("not a readable file");
        return nullptr;
    }
    const QString key = info.absoluteFilePath();
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path != key)
            continue;
        if (it->modified == modified && it->size == size) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().wave;
        }
        held_ -= it->wave->bytes();
        entries_.erase(it);
        break;
    }
    if (size > WaveDecoder::MaxFileBytes) {
        if (why)
            *why = QStringLiteral("file too large");
        return nullptr;
    }
    QByteArray bytes;
    if (Files::read(key, &bytes, WaveDecoder::MaxFileBytes) != Files::ReadResult::Ok) {
        if (why)
            *why = QStringLiteral("cannot be read");
        return nullptr;
    }
    auto wave = std::make_shared<DecodedWave>();
    if (!WaveDecoder::decode(bytes, wave.get(), why))
        return nullptr;
    if (wave->bytes() <= budget_) {
        evictTo(budget_ - wave->bytes());
        entries_.push_front({key, modified, size, wave});
        held_ += wave->bytes();
    }
    return wave;
}

void WaveCache::evictTo(qint64 budget)
{
    while (held_ > budget && !entries_.empty()) {
        held_ -= entries_.back().wave->bytes();
        entries_.pop_back();
    }
}
