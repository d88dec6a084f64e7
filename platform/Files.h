#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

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
// rename over the old one, sync the folder. On failure the old file is whole, and
// stderr says which file and why (reportSaveFailure).
bool writeAtomic(const QString& path, const QByteArray& bytes);
// writeAtomic without a word on stderr: *whyNot gets the reason of a failure. Safe
// on any thread (the day file's writer thread uses it; reporting stays with the
// interface thread).
bool replaceAtomically(const QString& path, const QByteArray& bytes, QString* whyNot);

// Before a file that could not be read whole is first replaced: keeps it beside
// itself as "<name>.damaged-<yyyyMMdd-hhmmss>" (then "-2", "-3", ... when taken), a
// name no loader takes. A second link keeps the original under its own name until
// the replacement renames over it (a folder is renamed aside). True when there was no
// file or it was kept; *aside is then its new name (empty when there was none). False
// (no link or rename could be made): do not replace it.
bool keepAside(const QString& path, const QDateTime& now, QString* aside);
// keepAside for a settings file, telling stderr which file was kept under which name.
// A folder of that name is left where it is (false).
bool keepDamagedAside(const QString& path, const QDateTime& now);

// A save of path failed: one line on stderr naming the file and the reason, once
// until a save of that file succeeds again (reportSaveSuccess), so a save retried
// every few seconds on a full disk does not flood the log.
void reportSaveFailure(const QString& path, const QString& reason);
void reportSaveSuccess(const QString& path);

// An advisory lock on path (created when missing), held for the rest of the
// process's life; the kernel lets it go when the process ends, however it ends.
enum class LockResult { Taken, HeldByOther, Unavailable };
// HeldByOther gives the holder's process id (0 when the system does not tell);
// Unavailable gives the reason the lock file could not be used.
LockResult lockForProcess(const QString& path, qint64* holderPid, QString* reason);

// The temporary file that an interrupted writeAtomic of fileName leaves beside it:
// "<fileName>." and six letters.
bool isTemporaryOf(const QString& entryName, QString* fileName);

// Removes from folder the regular files that are temporaries of writeAtomic for a
// file that owns() names, and only those. Returns how many it removed.
int removeStaleTemporaries(const QString& folder, const std::function<bool(const QString& fileName)>& owns);

// Test hook: the next writes fail after this many bytes (negative: never).
void failWritesAfterBytesForTesting(qint64 bytes);
// Test hook: told the path of every file that writeAtomic replaced, in order, on
// the thread that wrote it.
void observeWritesForTesting(std::function<void(const QString& path)> observer);
// Test hook: every write waits this long (ms) in its sync step before the rename,
// as on a disk that is busy; 0: no wait. With onlyPath, only the writes of that file.
void delaySyncsForTesting(int ms, const QString& onlyPath = QString());
// Test hook: told, on the thread that wrote, what writeAtomic synced after its rename,
// by the path that the system gives the synced descriptor.
void observeSyncsForTesting(std::function<void(const QString& path)> observer);
// Test hook: keepAside acts as on a file system without hard links (link fails with
// EPERM) and, with noRenameFlags too, without renameat2's flags (EINVAL).
void refuseLinksForTesting(bool noLinks, bool noRenameFlags);

} // namespace Files
