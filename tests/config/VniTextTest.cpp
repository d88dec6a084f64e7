#include "VniText.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

TEST(VniText, EveryLetterOfTheTableRoundTrips)
{
    const auto& letters = VniText::letters();
    ASSERT_EQ(letters.size(), 134u); // 67 letters with marks or strokes, in each case
    QSet<QByteArray> sequences;
    QSet<QString> unicode;
    for (const VniText::Letter& l : letters) {
        EXPECT_EQ(l.unicode.size(), 1) << l.unicode.toStdString(); // precomposed
        sequences.insert(l.vni);
        unicode.insert(l.unicode);
        EXPECT_EQ(VniText::toUnicode(l.vni), l.unicode) << l.unicode.toStdString();
        EXPECT_EQ(VniText::fromUnicode(l.unicode), l.vni) << l.unicode.toStdString();
        // Also inside a word, between letters that take no marks.
        EXPECT_EQ(VniText::toUnicode("b" + l.vni + "n"), "b" + l.unicode + "n");
    }
    EXPECT_EQ(sequences.size(), 134);
    EXPECT_EQ(unicode.size(), 134);
}

TEST(VniText, KnownWords)
{
    // The VNI bytes are spelt as their Latin-1 letters, as a Western font shows them.
    struct Case {
        const char* vniAsLatin1;
        QString unicode;
    };
    const Case cases[] = {
        {"Kính chaøo quyù khaùch", QStringLiteral("Kính chào quý khách")},
        {"ñeán quaày", QStringLiteral("đến quầy")},
        {"LUÙC KHÔÛI ÑOÄNG", QStringLiteral("LÚC KHỞI ĐỘNG")},
        {"TOÅNG COÄNG", QStringLiteral("TỔNG CỘNG")},
        {"ngöôøi", QStringLiteral("người")},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QString::fromUtf8(c.vniAsLatin1).toLatin1();
        EXPECT_EQ(VniText::toUnicode(bytes), c.unicode) << c.vniAsLatin1;
        EXPECT_EQ(VniText::fromUnicode(c.unicode), bytes) << c.vniAsLatin1;
    }
    // Decomposed input is composed first.
    EXPECT_EQ(VniText::fromUnicode(QStringLiteral("a\u0302\u0301")), QByteArray("a\xE1"));
    EXPECT_EQ(VniText::fromUnicode(QStringLiteral("€字😀")), QByteArray("???"));
}

TEST(VniText, BytesNoSequenceCoversAreKeptByteForByte)
{
    // Marks after letters that take none, marks alone, and every single byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(VniText::fromUnicode(VniText::toUnicode(one)), one) << b;
        const QByteArray after = "b" + one;
        EXPECT_EQ(VniText::fromUnicode(VniText::toUnicode(after)), after) << b;
    }
    QRandomGenerator rng(1258);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int len = rng.bounded(1, 40);
        for (int i = 0; i < len; ++i)
            bytes += char(rng.bounded(256));
        ASSERT_EQ(VniText::fromUnicode(VniText::toUnicode(bytes)), bytes);
    }
}
