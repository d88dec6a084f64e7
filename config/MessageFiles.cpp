#include "MessageFiles.h"

#include "Files.h"
#include "VniText.h"

#include <QDateTime>
#include <QDir>

namespace MessageFiles {

QString path(const QString& dataDir, int box)
{
    return QDir(dataDir).filePath(QStringLiteral("rtfText%1").arg(box));
}

LoadStatus load(const QString& dataDir, int box, Rtf::Document* document)
{
    *document = Rtf::Document();
    QByteArray bytes;
    switch (Files::read(path(dataDir, box), &bytes, kMaxFileBytes)) {
    case Files::ReadResult::Missing:
        return LoadStatus::Missing;
    case Files::ReadResult::Unreadable:
    case Files::ReadResult::TooLarge:
        return LoadStatus::Failed;
    case Files::ReadResult::Ok:
        break;
    }
    // A \uN character is kept in the texts' own encoding.
    Rtf::ReadResult r = Rtf::read(bytes, [](char32_t c) { return VniText::fromUnicode(QString::fromUcs4(&c, 1)); });
    if (!r.isRtf)
        return LoadStatus::Failed;
    *document = std::move(r.document);
    return r.complete ? LoadStatus::Loaded : LoadStatus::Partial;
}

bool save(const QString& dataDir, int box, const Rtf::Document& document, LoadStatus loadedAs)
{
    const QString file = path(dataDir, box);
    const bool whole = loadedAs == LoadStatus::Loaded || loadedAs == LoadStatus::Missing;
    if (!whole && !Files::keepDamagedAside(file, QDateTime::currentDateTime()))
        return false;
    return Files::writeAtomic(file, Rtf::write(document, kFontName));
}

} // namespace MessageFiles
