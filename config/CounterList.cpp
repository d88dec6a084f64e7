#include "CounterList.h"

#include "QuotedList.h"
#include "WholeNumber.h"

bool CounterList::setEditText(const QByteArray& text)
{
    if (text.size() > kMaxEntryLength || !isQuotedListSafe(text))
        return false;
    editText_ = text;
    selected_ = -1;
    return true;
}

void CounterList::select(int index)
{
    if (index < 0 || index >= entries_.size()) {
        selected_ = -1;
        return;
    }
    selected_ = index;
    editText_ = entries_[index];
}

bool CounterList::add()
{
    if (editText_.isEmpty() || entries_.contains(editText_))
        return false;
    entries_.append(editText_);
    return true;
}

bool CounterList::removeSelected()
{
    if (selected_ < 0 || selected_ >= entries_.size())
        return false;
    entries_.removeAt(selected_);
    selected_ = -1;
    editText_ = entries_.isEmpty() ? QByteArray() : entries_.first();
    return true;
}

void CounterList::clear()
{
    entries_.clear();
    editText_.clear();
    selected_ = -1;
}

CounterList::Naming CounterList::names(int counter) const
{
    for (const QByteArray& entry : entries_) {
        const std::optional<int> n = readWholeNumber(entry);
        if (!n)
            return Naming::Unreadable;
        if (*n == counter)
            return Naming::Named;
    }
    return Naming::NotNamed;
}

QByteArray CounterListRecord::storedEntry(const QByteArray& entry)
{
    return ("00" + entry).right(2);
}

void CounterListRecord::write(const CounterList& list, QuotedListWriter& out)
{
    QByteArray joined;
    for (const QByteArray& entry : list.entries_)
        joined += storedEntry(entry);
    out.number(list.entries_.size() - 1);
    out.text(joined);
}

CounterListRecord::ReadResult CounterListRecord::read(QuotedListReader& in, CounterList* list)
{
    QByteArray countText;
    QByteArray joined;
    if (!in.next(&countText) || !in.next(&joined))
        return ReadResult::InputEnded;
    const std::optional<int> count = readWholeNumber(countText);
    if (!count || !isQuotedListSafe(joined))
        return ReadResult::Unreadable;
    // Entry j is characters 2j+1 and 2j+2 of the text; at its end they are short or
    // empty. A count beyond the text adds one empty entry, not thousands: the text
    // bounds the list, so a damaged count cannot multiply the file.
    const qsizetype held = (joined.size() + 1) / 2;
    for (qsizetype j = 0; j <= qMin<qsizetype>(*count, held); ++j)
        list->entries_.append(joined.mid(qsizetype(2) * j, 2));
    list->editText_ = list->entries_.isEmpty() ? QByteArray() : list->entries_.first();
    list->selected_ = -1;
    return ReadResult::Read;
}
