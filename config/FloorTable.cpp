#include "FloorTable.h"

#include "QuotedList.h"

QByteArray FloorTable::txtStair(int n) const
{
    return n >= 1 && n <= kCounters ? floors_[std::size_t(n - 1)] : QByteArray();
}

bool FloorTable::setTxtStair(int n, const QByteArray& text)
{
    if (n < 1 || n > kCounters || text.size() > kMaxFloorLength || !isQuotedListSafe(text))
        return false;
    floors_[std::size_t(n - 1)] = text;
    return true;
}

void FloorTable::load(const QByteArray& file)
{
    QuotedListReader in(file);
    QByteArray fields;
    if (!in.next(&fields) || !isQuotedListSafe(fields))
        return;
    for (int n = 1; n <= kCounters; ++n)
        floors_[std::size_t(n - 1)] = fields.mid(qsizetype(2) * (n - 1), 2);
}

QByteArray FloorTable::save() const
{
    QByteArray fields;
    for (const QByteArray& floor : floors_)
        fields += ("  " + floor).right(2);
    QuotedListWriter out;
    out.text(fields);
    return out.bytes();
}
