#include "Tcvn3.h"

#include <gtest/gtest.h>

TEST(Tcvn3, EveryByteComesBackUnchanged)
{
    for (int b = 0; b <= 0xFF; ++b) {
        const QByteArray one(1, char(b));
        const QString shown = Tcvn3::toUnicode(one);
        ASSERT_EQ(shown.size(), 1) << b;
        EXPECT_EQ(Tcvn3::fromUnicode(shown), one) << b;
    }
    QByteArray all;
    for (int b = 0; b <= 0xFF; ++b)
        all += char(b);
    EXPECT_EQ(Tcvn3::fromUnicode(Tcvn3::toUnicode(all)), all);
    // A base letter with a separate tone mark stays two bytes.
    EXPECT_EQ(Tcvn3::fromUnicode(Tcvn3::toUnicode("a\xb0")), QByteArray("a\xb0"));
}

TEST(Tcvn3, VietnameseLettersHaveTheirBytes)
{
    EXPECT_EQ(Tcvn3::toUnicode("Xin c\xb8m \xac n"), QStringLiteral("Xin cám ơ n"));
    // The five separate tone marks, in byte order: grave, hook, tilde, acute, dot below.
    EXPECT_EQ(Tcvn3::toUnicode("a\xb0" "a\xb1" "a\xb2" "a\xb3" "a\xb4"),
              QString::fromUtf8("a\xcc\x80" "a\xcc\x89" "a\xcc\x83" "a\xcc\x81" "a\xcc\xa3"));
    EXPECT_EQ(Tcvn3::fromUnicode(QStringLiteral("Ngân hàng Đông Á")), QByteArray("Ng\xa9n h\xb5ng \xa7\xabng \x83"));
    // The capitals that the wider standard puts among the control bytes have none.
    EXPECT_EQ(Tcvn3::fromUnicode(QStringLiteral("ÚT")), std::nullopt);
    // Typed as letter and combining mark, composed to the one byte.
    EXPECT_EQ(Tcvn3::fromUnicode(QString::fromUtf8("e\xcc\x82\xcc\x81")), QByteArray("\xd5"));
    // Nothing outside the table: other scripts, and no control byte by typing a PUA neighbour.
    EXPECT_EQ(Tcvn3::fromUnicode(QStringLiteral("中")), std::nullopt);
    EXPECT_EQ(Tcvn3::fromUnicode(QString(QChar(char16_t(Tcvn3::KeptByteBase + 0x41)))), std::nullopt);
}

TEST(Tcvn3, TitleBoxRefusesWhatTheFileOrTheEncodingCannotHold)
{
    TitleTextValidator v;
    int pos = 0;
    const struct {
        QString text;
        QValidator::State state;
    } cases[] = {
        {QStringLiteral("NGÂN HÀNG"), QValidator::Acceptable},
        {QStringLiteral("CHÚ Ý"), QValidator::Invalid}, // no TCVN3 byte for Ú and Ý
        {QStringLiteral("Ngân hàng"), QValidator::Acceptable},
        {QStringLiteral("say \"hi\""), QValidator::Invalid},
        {QStringLiteral("a\nb"), QValidator::Invalid},
        {QStringLiteral("€"), QValidator::Invalid},
        {QString(QChar(char16_t(Tcvn3::KeptByteBase + 0x1B))), QValidator::Acceptable}, // kept from the file
        {QString(), QValidator::Acceptable},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(v.validate(text, pos), c.state) << qPrintable(c.text);
    }
}
