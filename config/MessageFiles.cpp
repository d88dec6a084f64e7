#include "MessageFiles.h"

#include "BoundedFile.h"
#include "Files.h"
#include "VniText.h"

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
    switch (BoundedFile::read(path(dataDir, box), kMaxFileBytes, &bytes)) {
    case BoundedFile::ReadResult::Missing:
        return LoadStatus::Missing;
    case BoundedFile::ReadResult::Unreadable:
    case BoundedFile::ReadResult::TooLarge:
        return LoadStatus::Failed;
    case BoundedFile::ReadResult::Ok:
        break;
    }
    // A \uN character is kept in the texts' own encoding.
    Rtf::ReadResult r = Rtf::read(bytes, [](char32_t c) { return VniText::fromUnicode(QString::fromUcs4(&c, 1)); });
    if (!r.isRtf)
        return LoadStatus::Failed;
    *document = std::move(r.document);
    return LoadStatus::Loaded;
}

bool save(const QString& dataDir, int box, const Rtf::Document& document)
{
    return Files::writeAtomic(path(dataDir, box), Rtf::write(document, kFontName));
}

} // namespace MessageFiles
