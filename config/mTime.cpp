#include "mTime.h"

#include "Clock.h"
#include "ServiceHoursStore.h"

#include <QDate>

namespace {

// Reads 1 to maxDigits decimal digits at pos, moving pos past them.
std::optional<int> readNumber(const QByteArray& s, qsizetype& pos, int minDigits, int maxDigits)
{
    int value = 0;
    int digits = 0;
    while (pos < s.size() && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits < minDigits)
        return std::nullopt;
    return value;
}

std::optional<int> minutesOf(const QByteArray& text)
{
    const auto t = mTime::ReadTimeOfDay(text);
    return t ? std::optional<int>(t->minutes()) : std::nullopt;
}

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

std::optional<mTime::TimeOfDay> mTime::ReadTimeOfDay(const QByteArray& text)
{
    const QByteArray s = text.trimmed();
    qsizetype pos = 0;
    TimeOfDay t;
    const auto h = readNumber(s, pos, 1, 2);
    if (!h || pos >= s.size() || s[pos] != ':')
        return std::nullopt;
    ++pos;
    const auto m = readNumber(s, pos, 2, 2);
    if (!m)
        return std::nullopt;
    t.hour = *h;
    t.minute = *m;
    if (pos < s.size()) {
        if (s[pos] != ':')
            return std::nullopt;
        ++pos;
        const auto sec = readNumber(s, pos, 2, 2);
        if (!sec || pos != s.size())
            return std::nullopt;
        t.second = *sec;
    }
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

bool mTime::IsTimeNotAfter(const QByteArray& a, const QByteArray& b)
{
    const auto ma = minutesOf(a);
    const auto mb = minutesOf(b);
    return ma && mb && *ma <= *mb;
}

bool mTime::IsTimeBetween(const QByteArray& t, const QByteArray& first, const QByteArray& last)
{
    const auto mt = minutesOf(t);
    const auto mf = minutesOf(first);
    const auto ml = minutesOf(last);
    return mt && mf && ml && *mf <= *mt && *mt <= *ml;
}

mTime::mTime(const Clock& clock, ServiceHoursStore& hours) : clock_(clock), store_(hours) {}

bool mTime::IsServiceTime() const
{
    const QTime time = clock_.now().time();
    const QByteArray now = twoDigits(time.hour()) + ':' + twoDigits(time.minute());
    const ServiceHours& h = store_.hours();
    if (IsTimeBetween(now, h.txtBeginTime(0), h.txtEndTime(0)))
        return false;
    const QByteArray on = h.txtBeginTime(1);
    const QByteArray off = h.txtBeginTime(2);
    return IsTimeNotAfter(now, off) && !IsTimeNotAfter(now, on);
}

bool mTime::PlayScheduledSound(const QByteArray& time, const QByteArray&, bool played, int slot)
{
    const auto t = ReadTimeOfDay(time);
    if (!t || t->minutes() == 0) // 00:00 switches a slot off
        return false;
    const QTime now = clock_.now().time();
    if (now.hour() != t->hour || now.minute() != t->minute)
        return false;
    if (!played)
        store_.cmdPlay_Click(slot);
    return true;
}

QByteArray mTime::NowStamp() const
{
    const QDateTime now = clock_.now();
    const QTime t = now.time();
    const QDate d = now.date();
    // Built from numbers, not a locale's date format, so the stamp never changes shape.
    return twoDigits(t.hour()) + ':' + twoDigits(t.minute()) + ':' + twoDigits(t.second()) + "    "
        + twoDigits(d.day()) + '/' + twoDigits(d.month()) + '/' + twoDigits(d.year() % 100);
}

std::optional<QByteArray> mTime::ElapsedSeconds(const QByteArray& stamp) const
{
    const auto start = ReadTimeOfDay(stamp.left(8));
    if (!start)
        return std::nullopt;
    const QDateTime now = clock_.now();

    // Characters 13 to 20 hold DD/MM/YY; a stamp without a readable date is taken
    // as today's.
    QDate date = now.date();
    const QByteArray dm = stamp.mid(12, 8);
    qsizetype pos = 0;
    const auto dd = readNumber(dm, pos, 2, 2);
    const bool sep1 = pos == 2 && dm.size() > 2 && dm[2] == '/';
    pos = 3;
    const auto mm = readNumber(dm, pos, 2, 2);
    const bool sep2 = pos == 5 && dm.size() > 5 && dm[5] == '/';
    pos = 6;
    const auto yy = readNumber(dm, pos, 2, 2);
    if (dd && sep1 && mm && sep2 && yy && pos == dm.size()) {
        const QDate stamped(2000 + *yy, *mm, *dd);
        if (stamped.isValid())
            date = stamped;
    }

    const QDateTime begun(date, QTime(start->hour, start->minute, start->second));
    const qint64 n = std::clamp<qint64>(begun.secsTo(now), 0, 9999);
    return QByteArray::number(n).rightJustified(4, '0');
}

bool mTime::ClockStepsEnabled(const QByteArray& reportTime)
{
    const auto t = ReadTimeOfDay(reportTime);
    return t && t->minutes() != 0;
}

void mTime::PlayScheduledSounds(std::array<bool, 4>& TimePlayed)
{
    for (int slot : {0, 2, 3, 1}) {
        // Read afresh for each slot: a sound that starts may run events.
        const ServiceHours& h = store_.hours();
        TimePlayed[slot] = PlayScheduledSound(h.slotTime(slot), h.playFile(slot), TimePlayed[slot], slot);
    }
}
