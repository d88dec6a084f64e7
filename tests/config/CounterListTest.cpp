#include "CounterList.h"
#include "QuotedList.h"
#include "WholeNumber.h"

#include <gtest/gtest.h>

namespace {

CounterList listOf(const QList<QByteArray>& entries)
{
    CounterList l;
    for (const QByteArray& e : entries) {
        l.setEditText(e);
        l.add();
    }
    l.setEditText("");
    return l;
}

QByteArray recordOf(const CounterList& l)
{
    QuotedListWriter w;
    CounterListRecord::write(l, w);
    return w.bytes();
}

} // namespace

TEST(WholeNumber, ReadsLikeTheStoredSettingsExpect)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"5", 5}, {"05", 5}, {" 5", 5}, {"5 ", 5}, {"-1", -1}, {"+3", 3}, {"0", 0},
        {"32767", 32767}, {"-32768", -32768}, {"32768", std::nullopt}, {"99999999999", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"A3", std::nullopt}, {"3A", std::nullopt},
        {"1 2", std::nullopt}, {"-", std::nullopt}, {"1.5", std::nullopt}, {"0999", 999},
        {"0000000000012", 12}, {"\t7\t", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readWholeNumber(c.text), c.value) << c.text;
    EXPECT_EQ(readWholeNumber(QByteArray("1\0", 2)), std::nullopt);
    // The boxes' reading puts "00" in front: an empty box is 0, a blank inside is not a number.
    EXPECT_EQ(readWholeNumberZeroPadded(""), 0);
    EXPECT_EQ(readWholeNumberZeroPadded("12"), 12);
    EXPECT_EQ(readWholeNumberZeroPadded(" 5"), std::nullopt);
}

TEST(CounterListRecord, WritesEachEntryInTwoCharacters)
{
    struct Case {
        QList<QByteArray> entries;
        const char* record;
    };
    const Case cases[] = {
        {{}, "-1\r\n\"\"\r\n"},
        {{"5"}, "0\r\n\"05\"\r\n"},
        {{"A"}, "0\r\n\"0A\"\r\n"},
        {{"1", "2", "3"}, "2\r\n\"010203\"\r\n"},
        {{"5", "05", "12"}, "2\r\n\"050512\"\r\n"}, // 5 and 05 are two entries, both stored as 05
    };
    for (const Case& c : cases) {
        CounterList l;
        for (const QByteArray& e : c.entries) {
            l.setEditText(e);
            l.add();
        }
        EXPECT_EQ(recordOf(l), QByteArray(c.record)) << c.record;
    }
    // The edit field takes no third character; the record would keep the last two.
    EXPECT_EQ(CounterListRecord::storedEntry("123"), "23");
    EXPECT_EQ(CounterListRecord::storedEntry("115"), "15");
    EXPECT_EQ(CounterListRecord::storedEntry(""), "00");
}

TEST(CounterListRecord, ReadsTheCountOfEntriesFromTheText)
{
    struct Case {
        const char* record;
        QList<QByteArray> entries;
        CounterListRecord::ReadResult result;
    };
    using R = CounterListRecord::ReadResult;
    const Case cases[] = {
        {"-1\r\n\"\"\r\n", {}, R::Read},
        {"2\r\n\"010203\"\r\n", {"01", "02", "03"}, R::Read},
        {"3\r\n\"01020\"\r\n", {"01", "02", "0", ""}, R::Read}, // count larger than the text
        // A damaged count reads no more entries than the text holds, plus one empty one.
        {"32767\r\n\"\"\r\n", {""}, R::Read},
        {"32767\r\n\"0102\"\r\n", {"01", "02", ""}, R::Read},
        {"0\r\n\"010203\"\r\n", {"01"}, R::Read},                // count smaller: the rest ignored
        {"-7\r\n\"01\"\r\n", {}, R::Read},
        {"x\r\n\"01\"\r\n", {}, R::Unreadable},
        {"99999\r\n\"01\"\r\n", {}, R::Unreadable},
        {"1\r\n01a\"02\r\n", {}, R::Unreadable}, // a stray quote the file could not hold again
        {"1\r\n", {}, R::InputEnded},
        {"", {}, R::InputEnded},
    };
    for (const Case& c : cases) {
        QuotedListReader in(c.record);
        CounterList l;
        EXPECT_EQ(CounterListRecord::read(in, &l), c.result) << c.record;
        EXPECT_EQ(l.entries(), c.entries) << c.record;
        EXPECT_EQ(l.editText(), c.entries.isEmpty() ? QByteArray() : c.entries.first()) << c.record;
        EXPECT_EQ(l.selectedIndex(), -1);
    }
}

TEST(CounterList, AddComparesExactTextAndKeepsTheEditField)
{
    CounterList l = listOf({"05"});
    EXPECT_FALSE(l.add()) << "empty edit field";
    ASSERT_TRUE(l.setEditText("05"));
    EXPECT_FALSE(l.add()) << "already listed";
    ASSERT_TRUE(l.setEditText("5"));
    EXPECT_TRUE(l.add()) << "5 is not the text 05";
    EXPECT_EQ(l.entries(), (QList<QByteArray>{"05", "5"}));
    EXPECT_EQ(l.editText(), "5");

    // The edit field takes what the file can hold, nothing more.
    for (const char* bad : {"123", "\"", "1\n", "\r"})
        EXPECT_FALSE(l.setEditText(bad)) << bad;
    EXPECT_EQ(l.editText(), "5");
}

TEST(CounterList, DeleteRemovesThePickedEntryAndShowsTheFirst)
{
    CounterList l = listOf({"01", "02", "03"});
    EXPECT_FALSE(l.removeSelected()) << "nothing picked";
    EXPECT_EQ(l.entries().size(), 3);

    l.select(1);
    EXPECT_EQ(l.editText(), "02");
    EXPECT_TRUE(l.removeSelected());
    EXPECT_EQ(l.entries(), (QList<QByteArray>{"01", "03"}));
    EXPECT_EQ(l.editText(), "01");
    EXPECT_FALSE(l.removeSelected()) << "the pick went with the entry";

    l.select(0);
    ASSERT_TRUE(l.setEditText("7")); // typing drops the pick
    EXPECT_FALSE(l.removeSelected());

    CounterList only = listOf({"09"});
    only.select(0);
    EXPECT_TRUE(only.removeSelected());
    EXPECT_TRUE(only.entries().isEmpty());
    EXPECT_EQ(only.editText(), "");

    l.select(5);
    EXPECT_EQ(l.selectedIndex(), -1) << "no such entry";
}

TEST(CounterList, ClearEmptiesListAndEditField)
{
    CounterList l = listOf({"01", "02"});
    l.select(1);
    l.clear();
    EXPECT_TRUE(l.entries().isEmpty());
    EXPECT_EQ(l.editText(), "");
    EXPECT_EQ(l.selectedIndex(), -1);
    l.clear();
    EXPECT_TRUE(l.entries().isEmpty());
}

TEST(CounterList, NamesCountersByNumericValueUntilAnEntryCannotBeRead)
{
    using N = CounterList::Naming;
    struct Case {
        QList<QByteArray> entries;
        int counter;
        N naming;
    };
    const Case cases[] = {
        {{"05"}, 5, N::Named},
        {{"5"}, 5, N::Named},
        {{" 5"}, 5, N::Named},
        {{"01", "02"}, 3, N::NotNamed},
        {{}, 3, N::NotNamed},
        {{"03", "A3"}, 3, N::Named},   // found before the unreadable entry
        {{"A3", "03"}, 3, N::Unreadable},
        {{"01", ""}, 3, N::Unreadable},
    };
    for (const Case& c : cases) {
        CounterList l;
        QByteArray joined;
        for (const QByteArray& e : c.entries)
            joined += ("  " + e).right(2);
        QuotedListWriter w;
        w.number(c.entries.size() - 1).text(joined);
        QuotedListReader in(w.bytes());
        CounterListRecord::read(in, &l);
        ASSERT_EQ(l.entries().size(), c.entries.size());
        EXPECT_EQ(l.names(c.counter), c.naming) << joined.constData() << " / " << c.counter;
    }
}
