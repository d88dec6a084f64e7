#include "GroupConfig.h"

#include "QuotedList.h"
#include "WholeNumber.h"

namespace {

template <typename T, std::size_t N>
const T* at(const std::array<T, N>& a, int i)
{
    return i >= 0 && i < int(N) ? &a[std::size_t(i)] : nullptr;
}

template <std::size_t N>
bool setBox(std::array<QByteArray, N>& boxes, int i, const QByteArray& text)
{
    if (i < 0 || i >= int(N) || !isQuotedListSafe(text))
        return false;
    boxes[std::size_t(i)] = text;
    return true;
}

template <std::size_t N>
QByteArray box(const std::array<QByteArray, N>& boxes, int i)
{
    const QByteArray* b = at(boxes, i);
    return b ? *b : QByteArray();
}

std::optional<bool> readTruth(const QByteArray& text)
{
    const QByteArray t = text.trimmed().toLower();
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    if (const std::optional<int> n = readWholeNumber(t))
        return *n != 0;
    return std::nullopt;
}

std::optional<int> readSwitch(const QByteArray& text)
{
    const std::optional<int> n = readWholeNumber(text);
    if (n && (*n == 0 || *n == 1))
        return n;
    return std::nullopt;
}

} // namespace

GroupConfig::GroupConfig()
{
    numInDirect_[0] = "9";
    for (int i = 1; i < kDirectGroups; ++i)
        numInDirect_[std::size_t(i)] = "10";
}

const CounterList& GroupConfig::cboTables(int i) const
{
    const CounterList* l = at(tables_, i);
    return l ? *l : outOfRange_;
}

const CounterList& GroupConfig::cboDirect(int i) const
{
    const CounterList* l = at(direct_, i);
    return l ? *l : outOfRange_;
}

const CounterList& GroupConfig::cboDR(int i) const
{
    const CounterList* l = at(directions_, i);
    return l ? *l : outOfRange_;
}

CounterList& GroupConfig::cboTables(int i)
{
    outOfRange_ = CounterList();
    return const_cast<CounterList&>(std::as_const(*this).cboTables(i));
}

CounterList& GroupConfig::cboDirect(int i)
{
    outOfRange_ = CounterList();
    return const_cast<CounterList&>(std::as_const(*this).cboDirect(i));
}

CounterList& GroupConfig::cboDR(int i)
{
    outOfRange_ = CounterList();
    return const_cast<CounterList&>(std::as_const(*this).cboDR(i));
}

QByteArray GroupConfig::txtNumInDirect(int i) const { return box(numInDirect_, i); }
QByteArray GroupConfig::txtTable(int i) const { return box(table_, i); }
QByteArray GroupConfig::txtKeyMap(int i) const { return box(keyMap_, i); }
bool GroupConfig::setTxtNumInDirect(int i, const QByteArray& text) { return setBox(numInDirect_, i, text); }
bool GroupConfig::setTxtTable(int i, const QByteArray& text) { return setBox(table_, i, text); }
bool GroupConfig::setTxtKeyMap(int i, const QByteArray& text) { return setBox(keyMap_, i, text); }

bool GroupConfig::optLenNum(int i) const
{
    return (i == 0 || i == 1) && optLenNum_[std::size_t(i)];
}

void GroupConfig::setOptLenNum(int i, bool on)
{
    if (i != 0 && i != 1)
        return;
    optLenNum_[std::size_t(i)] = on;
    if (on)
        optLenNum_[std::size_t(1 - i)] = false;
}

qint16 GroupConfig::SearchGroups(qint16 n) const
{
    for (int g = 0; g < kDirectGroups; ++g) {
        for (const QByteArray& entry : direct_[std::size_t(g)].entries()) {
            const std::optional<int> value = readWholeNumber(entry);
            if (value && *value == n)
                return qint16(g + 1);
        }
    }
    return 0;
}

std::optional<int> GroupConfig::printKeyOfGroup(int group) const
{
    if (group < 1 || group > kDirectGroups)
        return std::nullopt;
    return readWholeNumberZeroPadded(txtNumInDirect(group - 1));
}

std::optional<int> GroupConfig::counterOfTransferTarget(int target) const
{
    if (target < 1 || target > kDirectGroups)
        return std::nullopt;
    return readWholeNumberZeroPadded(txtTable(target - 1));
}

std::optional<int> GroupConfig::keyMapOfGroup(int group) const
{
    if (group < 1 || group > kDirectGroups)
        return std::nullopt;
    return readWholeNumberZeroPadded(txtKeyMap(group - 1));
}

void GroupConfig::load(const QByteArray& file)
{
    QuotedListReader in(file);
    auto readLists = [&in](auto& lists) {
        for (CounterList& list : lists) {
            if (CounterListRecord::read(in, &list) == CounterListRecord::ReadResult::InputEnded)
                return false;
        }
        return true;
    };
    auto readBoxes = [&in](auto& boxes) {
        QByteArray value;
        for (QByteArray& b : boxes) {
            if (!in.next(&value))
                return false;
            if (isQuotedListSafe(value))
                b = value;
        }
        return true;
    };
    if (!readLists(tables_) || !readLists(direct_) || !readLists(directions_))
        return;
    if (!readBoxes(numInDirect_) || !readBoxes(table_) || !readBoxes(keyMap_))
        return;

    QByteArray value;
    if (!in.next(&value))
        return;
    if (const std::optional<int> v = readSwitch(value))
        chkDirect_ = *v;
    if (!in.next(&value))
        return;
    if (const std::optional<int> v = readSwitch(value))
        chkSort_ = *v;
    // Option 0 first, then option 1: with both "True" the second wins.
    for (int i = 0; i < 2; ++i) {
        if (!in.next(&value))
            return;
        if (const std::optional<bool> on = readTruth(value))
            setOptLenNum(i, *on);
    }
}

QByteArray GroupConfig::save() const
{
    QuotedListWriter out;
    for (const CounterList& l : tables_)
        CounterListRecord::write(l, out);
    for (const CounterList& l : direct_)
        CounterListRecord::write(l, out);
    for (const CounterList& l : directions_)
        CounterListRecord::write(l, out);
    for (const auto* boxes : {&numInDirect_, &table_, &keyMap_})
        for (const QByteArray& b : *boxes)
            out.text(b);
    out.text(QByteArray::number(chkDirect_));
    out.text(QByteArray::number(chkSort_));
    for (bool on : optLenNum_)
        out.text(on ? "True" : "False");
    return out.bytes();
}
