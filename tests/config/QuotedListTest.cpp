#include "QuotedList.h"

#include <QList>

#include <gtest/gtest.h>

TEST(QuotedList, WriterQuotesTextsAndLeavesNumbersBare)
{
    QuotedListWriter w;
    w.number(-1).text("").number(2).text("010203").text("a,b");
    EXPECT_EQ(w.bytes(), QByteArray("-1\r\n\"\"\r\n2\r\n\"010203\"\r\n\"a,b\"\r\n"));
}

TEST(QuotedList, ReaderTakesValueByValue)
{
    struct Case {
        const char* input;
        QList<QByteArray> values;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"\"a,b\"\r\n12\r\n", {"a,b", "12"}},
        {"12,34\r\n", {"12", "34"}},            // a bare value ends at the first comma
        {"\"x\",\"y\"\n", {"x", "y"}},          // commas separate values on one line
        {"  7  \r\n\"\"\r\n", {"7", ""}},       // blanks around a bare value are dropped
        {"\"  \"\r\n", {"  "}},                 // inside quotes they stay
        {"\"abc\"junk\r\n5", {"abc", "5"}},     // text after the closing quote is skipped
        {"\"unterminated", {"unterminated"}},  // a missing closing quote ends at the input's end
        {"1\r2\n3", {"1", "2", "3"}},           // CR, LF or CR LF end a line
        {"a\"b\r\n", {"a\"b"}},                 // a bare value may hold a quote
    };
    for (const Case& c : cases) {
        QuotedListReader r(c.input);
        QList<QByteArray> got;
        QByteArray v;
        while (r.next(&v))
            got.append(v);
        EXPECT_EQ(got, c.values) << c.input;
        EXPECT_TRUE(r.atEnd()) << c.input;
    }
}

TEST(QuotedList, WrittenTextsReadBackAndUnsafeTextsAreNamed)
{
    const QByteArray texts[] = {"", "9", " 1 1 2", "a,b", "\xC3\xA0\xFF"};
    QuotedListWriter w;
    for (const QByteArray& t : texts)
        w.text(t);
    QuotedListReader r(w.bytes());
    QByteArray v;
    for (const QByteArray& t : texts) {
        ASSERT_TRUE(r.next(&v));
        EXPECT_EQ(v, t);
    }
    EXPECT_FALSE(r.next(&v));

    EXPECT_TRUE(isQuotedListSafe("a,b 'c'"));
    for (const char* bad : {"a\"b", "a\rb", "a\nb"})
        EXPECT_FALSE(isQuotedListSafe(bad)) << bad;
}
