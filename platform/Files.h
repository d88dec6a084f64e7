#pragma once
#include <QByteArray>
#include <QString>

namespace Files {

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

// A bound for formats that set none of their own.
constexpr qint64 DefaultMaxBytes = 4 * 1024 * 1024;

// Reads a whole file as bytes, at most maxBytes of it. Missing and unreadable are
// told apart, so a loader never replaces a file that exists but could not be read.
// Only regular files are read, and nothing blocks: a FIFO, a device or a folder of
// that name is Unreadable. A file larger than maxBytes gives its first maxBytes and
// TooLarge: the format cannot hold that much, so the file is damaged.
ReadResult read(const QString& path, QByteArray* out, qint64 maxBytes = DefaultMaxBytes);

// Replaces a file atomically: temporary file in the same folder, flush, sync,
// rename over the old one, sync the folder. On failure the old file is whole.
bool writeAtomic(const QString& path, const QByteArray& bytes);

// Test hook: the next writes fail after this many bytes (negative: never).
void failWritesAfterBytesForTesting(qint64 bytes);

} // namespace Files
