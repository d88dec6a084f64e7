#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Readers for the board's start-up files in its pages folder. Each takes the file's
// bytes and never reads past them; an empty optional means the file breaks its limit
// and counts as missing.

// The first value of a file in the quoted list format: leading blanks skipped, a quoted
// value up to its closing quote, an unquoted one up to the first comma or the line end
// with trailing blanks dropped.
QByteArray firstQuotedListValue(const QByteArray &file);

// The running text of title.txt: the first value from its 4th character on.
std::optional<QString> runningTextFromTitle(const QByteArray &file);

// The longest clip delay accepted from delay.txt: one day.
constexpr int kMaxPageDelaySeconds = 24 * 60 * 60;

// The seconds between two clip attempts from delay.txt: a whole number of seconds,
// an empty value giving 0.
std::optional<int> pageDelayFromFile(const QByteArray &file);

// 8-bit text as the board shows it: the Vietnamese Windows code page.
QString decodeCodePageText(const QByteArray &bytes);
