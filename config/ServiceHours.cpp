#include "ServiceHours.h"

#include "QuotedList.h"

QByteArray ServiceHours::slotTime(int slot) const
{
    switch (slot) {
    case 0: return begin_[0];
    case 1: return end_[0];
    case 2: return begin_[1];
    case 3: return begin_[2];
    default: return QByteArray();
    }
}

bool ServiceHours::setTxtBeginTime(int i, const QByteArray& text)
{
    if (!inRange(i, Rows) || !isQuotedListSafe(text))
        return false;
    begin_[i] = text;
    return true;
}

bool ServiceHours::setTxtEndTime(int i, const QByteArray& text)
{
    if (!inRange(i, Rows) || !isQuotedListSafe(text))
        return false;
    end_[i] = text;
    return true;
}

bool ServiceHours::setPlayFile(int slot, const QByteArray& path)
{
    if (!inRange(slot, Slots) || !isQuotedListSafe(path))
        return false;
    file_[slot] = path;
    return true;
}

void ServiceHours::readFrom(const QByteArray& data)
{
    QuotedListReader in(data);
    // A short file leaves the rest empty: repeating the last value read would put
    // a time where a path belongs.
    auto next = [&in] {
        QByteArray v;
        return in.next(&v) ? v : QByteArray();
    };
    for (int i = 0; i < Rows; ++i) {
        begin_[i] = next();
        end_[i] = next();
    }
    for (auto& f : file_)
        f = next();
}

QByteArray ServiceHours::toBytes() const
{
    QuotedListWriter out;
    for (int i = 0; i < Rows; ++i)
        out.text(begin_[i]).text(end_[i]);
    for (const auto& f : file_)
        out.text(f);
    return out.bytes();
}
