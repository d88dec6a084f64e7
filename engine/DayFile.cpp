#include "WholeNumber.h"
#include "DayFile.h"

#include "DayLists.h"
#include "QuotedList.h"

namespace {

constexpr int Slots = NumList::Slots;
constexpr int NumLine = Slots * NumList::NumWidth;
constexpr int TimeWidth = NumList::TimeStampWidth + NumList::DurationWidth;

// Four decimal digits padded with "0"; a longer number keeps its last four.
void appendFourDigits(QByteArray& out, int value)
{
    const int v = value < 0 ? 0 : value % 10000;
    out += char('0' + v / 1000);
    out += char('0' + v / 100 % 10);
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

void beginLine(QByteArray& out) { out += '"'; }
void endLine(QByteArray& out) { out += "\"\r\n"; }

void appendNumberLine(QByteArray& out, int value)
{
    beginLine(out);
    appendFourDigits(out, value);
    endLine(out);
}

// Next slot, numbers and states: the lines every list has.
template <typename StatusOf>
void appendListLines(QByteArray& out, const NumList& list, StatusOf statusOf)
{
    appendNumberLine(out, list.NextIdx);
    beginLine(out);
    for (int j = 1; j <= Slots; ++j)
        out.append(list.numData(j), NumList::NumWidth);
    endLine(out);
    beginLine(out);
    for (int j = 1; j <= Slots; ++j)
        appendFourDigits(out, statusOf(j));
    endLine(out);
}

void appendTimeLine(QByteArray& out, const NumList& list)
{
    beginLine(out);
    for (int j = 1; j <= Slots; ++j) {
        out.append(list.timeData(j), NumList::TimeStampWidth);
        out.append(list.durationData(j), NumList::DurationWidth);
    }
    endLine(out);
}

// The values of the file, one per line, in order; a missing one reads as absent.
class ValueStream {
public:
    explicit ValueStream(const QByteArray& bytes) : reader_(bytes) {}
    bool next(QByteArray* value)
    {
        if (ended_ || !reader_.next(value)) {
            ended_ = true;
            value->clear();
            return false;
        }
        return true;
    }

private:
    QuotedListReader reader_;
    bool ended_ = false;
};

std::optional<int> readInRange(QByteArrayView text, int low, int high)
{
    const std::optional<int> v = readWholeNumber(text.toByteArray());
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return v;
}

// The chunk of a line that holds slot j's field of the given width: shorter at the
// line's end, empty beyond it.
QByteArrayView chunk(const QByteArray& line, int slot, int width)
{
    const qsizetype pos = qsizetype(slot - 1) * width;
    if (pos >= line.size())
        return {};
    return QByteArrayView(line).sliced(pos, qMin<qsizetype>(width, line.size() - pos));
}

void readListLines(ValueStream& in, NumList& list, bool withTimes)
{
    QByteArray idx, nums, states, times;
    in.next(&idx);
    in.next(&nums);
    in.next(&states);
    if (withTimes)
        in.next(&times);

    if (const auto v = readInRange(idx, 1, Slots))
        list.NextIdx = static_cast<qint16>(*v);
    for (int j = 1; j <= Slots; ++j) {
        // A slot beyond the end of its line keeps what it held.
        const QByteArrayView n = chunk(nums, j, NumList::NumWidth);
        if (!n.isEmpty())
            list.setNum(j, n);
        if (const auto s = readInRange(chunk(states, j, NumList::NumWidth), 0, NumList::Closed))
            list.setStatus(j, static_cast<quint8>(*s));
        if (!withTimes)
            continue;
        const QByteArrayView t = chunk(times, j, TimeWidth);
        if (t.isEmpty())
            continue;
        list.setTimeStamp(j, t.first(qMin<qsizetype>(t.size(), NumList::TimeStampWidth)));
        list.setDuration(j, t.size() > NumList::TimeStampWidth ? t.sliced(NumList::TimeStampWidth)
                                                              : QByteArrayView());
    }
}

} // namespace

namespace DayFile {

QString fileName(const QDate& date)
{
    return date.toString(QStringLiteral("yyMMdd")) + QStringLiteral("num.txt");
}

int dayStamp(const QDate& date)
{
    return date.month() * 31 + date.day();
}

QByteArray encode(const DayLists& lists, const KeyLocks& locks, const QDate& day)
{
    QByteArray out;
    out.reserve(528 * 1024);
    appendNumberLine(out, lists.NextNumber);
    for (int k = 1; k <= DayLists::Keys; ++k)
        appendListLines(out, lists.KeyNums[k], [&](int j) { return lists.savedKeyStatus(k, j); });
    for (int c = 1; c <= DayLists::Counters; ++c) {
        const NumList& list = lists.TableNums[c];
        appendListLines(out, list, [&](int j) { return list.status(j); });
        appendTimeLine(out, list);
    }
    beginLine(out);
    out += QByteArray::number(dayStamp(day));
    endLine(out);
    beginLine(out);
    for (int i = 1; i <= KeyLocks::Count; ++i)
        out += char('0' + (locks.chkLock[i] ? 1 : 0));
    out += char('0' + (locks.optLock ? 1 : 0));
    endLine(out);
    return out;
}

bool decode(const QByteArray& bytes, int expectedStamp, DayLists& lists, KeyLocks& locks)
{
    ValueStream in(bytes);
    QByteArray value;
    in.next(&value);
    if (const auto v = readInRange(value, 0, 32767))
        lists.NextNumber = static_cast<qint16>(*v);
    for (int k = 1; k <= DayLists::Keys; ++k)
        readListLines(in, lists.KeyNums[k], false);
    for (int c = 1; c <= DayLists::Counters; ++c)
        readListLines(in, lists.TableNums[c], true);

    const bool hasStamp = in.next(&value);
    const std::optional<int> stamp = readWholeNumber(value);
    const bool current = hasStamp && stamp && *stamp == expectedStamp;

    if (in.next(&value)) {
        auto lockValue = [&](int pos, quint8& box) {
            if (pos < value.size() && (value[pos] == '0' || value[pos] == '1'))
                box = static_cast<quint8>(value[pos] - '0');
        };
        for (int i = 1; i <= KeyLocks::Count; ++i)
            lockValue(i - 1, locks.chkLock[i]);
        lockValue(KeyLocks::Count, locks.optLock);
    }
    return current;
}

} // namespace DayFile
