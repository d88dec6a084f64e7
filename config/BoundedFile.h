#pragma once
#include <QByteArray>
#include <QString>

namespace BoundedFile {

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

// Reads a whole file as bytes, read-only, when it is a plain file of at most maxBytes:
// a larger one is refused (TooLarge) before it is read, and anything else that is not
// a plain file (a folder, a device, a pipe) is Unreadable, so a huge or endless file
// costs no more memory than a legitimate one.
ReadResult read(const QString& path, qint64 maxBytes, QByteArray* out);

} // namespace BoundedFile
