#include "SecondaryLists.h"

#include "QuotedList.h"

const CounterList& SecondaryLists::cboTables(int i) const
{
    return i >= 0 && i < kKeyLists ? tables_[std::size_t(i)] : outOfRange_;
}

CounterList& SecondaryLists::cboTables(int i)
{
    outOfRange_ = CounterList();
    return const_cast<CounterList&>(std::as_const(*this).cboTables(i));
}

void SecondaryLists::load(const QByteArray& file)
{
    QuotedListReader in(file);
    for (CounterList& list : tables_) {
        if (CounterListRecord::read(in, &list) == CounterListRecord::ReadResult::InputEnded)
            return;
    }
}

QByteArray SecondaryLists::save() const
{
    QuotedListWriter out;
    for (const CounterList& list : tables_)
        CounterListRecord::write(list, out);
    return out.bytes();
}
