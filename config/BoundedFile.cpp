#include "BoundedFile.h"

#include "Files.h"

#include <QFileInfo>

namespace BoundedFile {

ReadResult read(const QString& path, qint64 maxBytes, QByteArray* out)
{
    out->clear();
    const QFileInfo info(path);
    if (info.exists()) {
        // Only a plain file has a size to check first: a device or a pipe could be endless.
        if (!info.isFile())
            return ReadResult::Unreadable;
        if (info.size() > maxBytes)
            return ReadResult::TooLarge;
    }
    switch (Files::read(path, out)) {
    case Files::ReadResult::Missing:
        return ReadResult::Missing;
    case Files::ReadResult::Unreadable:
        return ReadResult::Unreadable;
    case Files::ReadResult::Ok:
        break;
    }
    // A file that grew after its size was checked.
    if (out->size() > maxBytes) {
        out->clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Ok;
}

} // namespace BoundedFile
