#pragma once
#include <QString>

// The files of the data folder that the console itself writes.
namespace DataFolder {

// Whether the console writes a file of this name: a day file or one of its
// settings files.
bool isOwnFile(const QString& fileName);

// The lock file that keeps a second console off a data folder: hidden, and not one
// of the console's own files, so no sweep ever removes it.
constexpr const char* LockFileName = ".ostrel.lock";

// Start-up, once the display is open and before anything in the folder is written
// (the lock creates its file): takes the folder's lock for the life of this process.
// False when another running console holds it; stderr then names the folder and that
// console's process id. A folder where the lock cannot be taken at all (read-only) is
// used without it, with one line saying so: no other console could write there either.
bool lockForThisConsole(const QString& dataDir);

// Start-up: removes the temporaries that saves killed halfway left beside the
// console's own files (only those) and says how many on stderr.
int removeStaleSaveTemporaries(const QString& dataDir);

} // namespace DataFolder
