#pragma once
#include "Rtf.h"

#include <QString>

// The five message-board texts of the data folder: files "rtfText0" to "rtfText4",
// each one box's content in Rich Text Format, its characters VNI bytes.
namespace MessageFiles {

constexpr int kBoxes = 5;
constexpr const char* kFontName = "VNI-Times";
// A board text is a few hundred bytes; a file past this is refused, not shown.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

QString path(const QString& dataDir, int box);

enum class LoadStatus {
    Missing, // no file: an empty box
    Loaded,  // read whole
    Partial, // Rich Text Format cut short: what was read of it is shown
    Failed,  // exists but could not be read, is too large or is not Rich Text Format
};

LoadStatus load(const QString& dataDir, int box, Rtf::Document* document);
// Replaces the file atomically; false (and the old file whole) when it fails. A file
// that did not load whole (loadedAs) is kept aside first, and stays when that fails.
bool save(const QString& dataDir, int box, const Rtf::Document& document, LoadStatus loadedAs);

} // namespace MessageFiles
