#pragma once
#include <QByteArray>
#include <QString>

namespace Files {

enum class ReadResult { Ok, Missing, Unreadable };

// Reads a whole file as bytes. Missing and unreadable are told apart, so a loader
// never replaces a file that exists but could not be read.
ReadResult read(const QString& path, QByteArray* out);

// Replaces a file atomically: temporary file in the same folder, flush, sync,
// rename over the old one, sync the folder. On failure the old file is whole.
bool writeAtomic(const QString& path, const QByteArray& bytes);

// Test hook: the next writes fail after this many bytes (negative: never).
void failWritesAfterBytesForTesting(qint64 bytes);

} // namespace Files
