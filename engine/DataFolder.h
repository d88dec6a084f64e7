#pragma once
#include <QString>

// The files of the data folder that the console itself writes.
namespace DataFolder {

// Whether the console writes a file of this name: a day file or one of its
// settings files.
bool isOwnFile(const QString& fileName);

// Start-up: removes the temporaries that saves killed halfway left beside the
// console's own files (only those) and says how many on stderr.
int removeStaleSaveTemporaries(const QString& dataDir);

} // namespace DataFolder
