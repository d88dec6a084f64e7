#include "mEnum.h"

#include "Files.h"
#include "QuotedList.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int Slots = 999;
constexpr int NumWidth = 4;
constexpr qsizetype NumLine = Slots * NumWidth; // the slots a numbers line holds
constexpr int Keys = 6;

// The layout of a whole day file: every line is a quoted value and CR LF.
constexpr qint64 lineBytes(qint64 valueBytes) { return valueBytes + 4; }
constexpr qint64 FirstLine = lineBytes(4);
constexpr qint64 KeyBlock = lineBytes(4) + 2 * lineBytes(NumLine);
constexpr qint64 CounterBlock = lineBytes(4) + 2 * lineBytes(NumLine) + lineBytes(Slots * 24);
constexpr qint64 CountersStart = FirstLine + Keys * KeyBlock;
constexpr qint64 WholeSizeBase = CountersStart + mEnum::Counters * CounterBlock + lineBytes(19);
// The day stamp (month * 31 + day) has 2 or 3 digits.
constexpr qint64 WholeSizeShort = WholeSizeBase + lineBytes(2);
constexpr qint64 WholeSizeLong = WholeSizeBase + lineBytes(3);
static_assert(WholeSizeLong <= mEnum::MaxFileBytes);

// Counts the 4-byte pieces of a numbers line that hold a ticket number: not "0000"
// and not all blanks. The last piece may be shorter; slots past 999 are not read.
int countNumbers(const char* p, qsizetype len)
{
    len = qMin(len, NumLine);
    int n = 0;
    for (qsizetype pos = 0; pos < len; pos += NumWidth) {
        const qsizetype w = qMin<qsizetype>(NumWidth, len - pos);
        const char* piece = p + pos;
        if (w == NumWidth && std::memcmp(piece, "0000", NumWidth) == 0)
            continue;
        for (qsizetype i = 0; i < w; ++i) {
            if (piece[i] != ' ') {
                ++n;
                break;
            }
        }
    }
    return n;
}

// The fast reader: a whole file has each counter's next-slot and numbers lines at
// fixed offsets. Looks only at those 15 stretches and checks every quote and line
// end around them; false when the file is not laid out so (nothing counted then).
bool countWhole(const QByteArray& file, mEnum::Counts& counts)
{
    if (file.size() != WholeSizeShort && file.size() != WholeSizeLong)
        return false;
    // From the end of the line before the next-slot line to the end of the numbers line.
    constexpr qint64 Lead = 3;
    for (int c = 1; c <= mEnum::Counters; ++c) {
        const char* w = file.constData() + CountersStart + (c - 1) * CounterBlock - Lead;
        const char* idx = w + Lead;
        const char* nums = idx + lineBytes(4);
        const bool shaped = std::memcmp(w, "\"\r\n\"", 4) == 0 && std::memcmp(idx + 5, "\"\r\n\"", 4) == 0
            && std::memcmp(nums + 1 + NumLine, "\"\r\n", 3) == 0 && !std::memchr(idx + 1, '"', 4)
            && !std::memchr(nums + 1, '"', NumLine);
        if (!shaped)
            return false;
        counts[c] = countNumbers(nums + 1, NumLine);
    }
    return true;
}

// The reader for any file: value by value from the start, as the other files are
// read, the running number and the key lists skipped, then each counter's four
// values, of which the numbers are counted. A file that ends early counts the
// counters whose numbers it holds.
void countByValues(const QByteArray& file, mEnum::Counts& counts)
{
    QuotedListReader values(file);
    QByteArray value;
    for (int i = 0; i < 1 + 3 * Keys; ++i) {
        if (!values.next(&value))
            return;
    }
    for (int c = 1; c <= mEnum::Counters; ++c) {
        if (!values.next(&value) || !values.next(&value))
            return;
        counts[c] = countNumbers(value.constData(), value.size());
        if (!values.next(&value) || !values.next(&value))
            return;
    }
}

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

mEnum::mEnum(QString dataDir) : dir_(std::move(dataDir)) {}

void mEnum::add(Counts& to, const Counts& from)
{
    for (int c = 1; c <= Counters; ++c) {
        const qint64 sum = qint64(to[c]) + from[c];
        to[c] = qint32(std::clamp<qint64>(sum, 0, std::numeric_limits<qint32>::max()));
    }
}

bool mEnum::countFile(const QString& path, Counts& into, Reader reader)
{
    if (path.isEmpty())
        return false;
    // Only a regular file is read, and never past what a day file can hold: a FIFO
    // or a device named as a day file must not hold up the one UI thread.
    QByteArray file;
    const Files::ReadResult read = Files::read(path, &file, MaxFileBytes);
    if (read != Files::ReadResult::Ok && read != Files::ReadResult::TooLarge)
        return false;
    Counts counts{};
    if (reader != Reader::Auto || !countWhole(file, counts)) {
        counts.fill(0);
        countByValues(file, counts);
    }
    add(into, counts);
    return true;
}

void mEnum::EnumDay(const QString& path)
{
    countFile(path, TableCount);
}

void mEnum::EnumMonth(int month, int year)
{
    if (month < 1 || month > 12 || year < 0)
        return;
    for (int d = 1; d <= 31; ++d)
        EnumDay(dayFilePath(year, month, d));
}

void mEnum::CountYear(int year)
{
    clear(TableCount);
    clear(YearCount);
    for (int m = 1; m <= 12; ++m) {
        EnumMonth(m, year);
        add(YearCount, TableCount);
        clear(TableCount);
    }
}

QString mEnum::dayFilePath(int year, int month, int day) const
{
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    const QByteArray name = twoDigits(year % 100) + twoDigits(month) + twoDigits(day) + "num.txt";
    return QDir(dir_).filePath(QString::fromLatin1(name));
}
