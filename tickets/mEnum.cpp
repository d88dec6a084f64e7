#include "mEnum.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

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

bool preadAll(int fd, char* buf, qint64 len, qint64 offset)
{
    while (len > 0) {
        const ssize_t r = ::pread(fd, buf, size_t(len), off_t(offset));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        buf += r;
        len -= r;
        offset += r;
    }
    return true;
}

// The fast reader: a whole file has each counter's next-slot and numbers lines at
// fixed offsets. Reads only those 15 stretches and checks every quote and line end
// around them; false when the file is not laid out so (nothing counted then).
bool countWhole(int fd, qint64 size, mEnum::Counts& counts)
{
    if (size != WholeSizeShort && size != WholeSizeLong)
        return false;
    // From the end of the line before the next-slot line to the end of the numbers line.
    constexpr qint64 Lead = 3;
    constexpr qint64 Window = Lead + lineBytes(4) + lineBytes(NumLine);
    char w[Window];
    for (int c = 1; c <= mEnum::Counters; ++c) {
        if (!preadAll(fd, w, Window, CountersStart + (c - 1) * CounterBlock - Lead))
            return false;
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

// The file's values one after another in the quoted list format, as the settings
// files are read (a quoted value ends at its closing quote and what follows up to
// the separator is dropped; a bare value ends at a comma or line end and is
// trimmed), streamed through a small buffer: only the first `keep` bytes of a value
// are kept, so no file is held in memory whatever its size or content.
class ValueStream {
public:
    explicit ValueStream(int fd) : fd_(fd) {}

    // False when the input is used up.
    bool next(QByteArray* value, qsizetype keep)
    {
        value->clear();
        int ch = peek();
        while (ch == ' ' || ch == '\t') {
            ++pos_;
            ch = peek();
        }
        if (ch < 0)
            return false;
        if (ch == '"') {
            ++pos_;
            while ((ch = peek()) >= 0 && ch != '"') {
                take(value, ch, keep);
                ++pos_;
            }
            if (ch == '"')
                ++pos_;
            while ((ch = peek()) >= 0 && ch != ',' && ch != '\r' && ch != '\n')
                ++pos_;
        } else {
            bool markBeyondKeep = false; // a non-space byte past what is kept
            while ((ch = peek()) >= 0 && ch != ',' && ch != '\r' && ch != '\n') {
                if (value->size() < keep)
                    value->append(char(ch));
                else if (!isSpace(ch))
                    markBeyondKeep = true;
                ++pos_;
            }
            // Trimmed as the whole value would be: trailing blanks go only when
            // nothing but blanks followed them.
            *value = markBeyondKeep ? trimmedLeft(*value) : value->trimmed();
        }
        // One separator: a comma, or a line end (CR LF, CR or LF).
        ch = peek();
        if (ch == ',') {
            ++pos_;
        } else if (ch == '\r') {
            ++pos_;
            if (peek() == '\n')
                ++pos_;
        } else if (ch == '\n') {
            ++pos_;
        }
        return true;
    }

private:
    static bool isSpace(int ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
    static QByteArray trimmedLeft(const QByteArray& v)
    {
        qsizetype i = 0;
        while (i < v.size() && isSpace(uchar(v[i])))
            ++i;
        return v.mid(i);
    }
    static void take(QByteArray* value, int ch, qsizetype keep)
    {
        if (value->size() < keep)
            value->append(char(ch));
    }
    int peek()
    {
        if (pos_ < len_)
            return uchar(buf_[pos_]);
        if (ended_)
            return -1;
        ssize_t r;
        do {
            r = ::read(fd_, buf_, sizeof buf_);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) {
            ended_ = true;
            return -1;
        }
        len_ = r;
        pos_ = 0;
        return uchar(buf_[0]);
    }

    int fd_;
    char buf_[64 * 1024];
    qsizetype len_ = 0;
    qsizetype pos_ = 0;
    bool ended_ = false;
};

// The reader for any file: value by value from the start, the running number and
// the key lists skipped, then each counter's four values, of which the numbers are
// counted. A file that ends early counts the counters whose numbers it holds.
void countByValues(int fd, mEnum::Counts& counts)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return;
    auto stream = std::make_unique<ValueStream>(fd);
    QByteArray value;
    for (int i = 0; i < 1 + 3 * Keys; ++i) {
        if (!stream->next(&value, 0))
            return;
    }
    for (int c = 1; c <= mEnum::Counters; ++c) {
        if (!stream->next(&value, 0) || !stream->next(&value, NumLine))
            return;
        counts[c] = countNumbers(value.constData(), value.size());
        if (!stream->next(&value, 0) || !stream->next(&value, 0))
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
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    Counts counts{};
    if (reader != Reader::Auto || !countWhole(fd, st.st_size, counts)) {
        counts.fill(0);
        countByValues(fd, counts);
    }
    ::close(fd);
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
