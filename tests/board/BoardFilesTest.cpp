#include "BoardOptions.h"
#include "PagesFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(PagesFiles, RunningTextIsTheFirstValueFromItsFourthCharacter)
{
    struct Case
    {
        QByteArray file;
        std::optional<QString> text;
    };
    const QList<Case> cases = {
        {"xyzWelcome to the branch\r\n", "Welcome to the branch"},
        {"xyzWelcome, please wait\r\n", "Welcome"},
        {"\"xyzWelcome, please wait\"\r\n", "Welcome, please wait"},
        {"\xEF\xBB\xBFXin ch\xC3\xA0o qu\xC3\xBD kh\xC3\xA1" "ch\r\n", QString::fromUtf8("Xin chào quý khách")},
        {"xyzXin ch\xE0o\r\n", QString::fromUtf8("Xin chào")}, // the Vietnamese code page
        {"xyz\r\nsecond line\r\n", ""},
        {"\r\nsecond line\r\n", ""},
        {"abc", ""},
        {"ab", ""},
        {"xyz<b>bold</b>", "<b>bold</b>"},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(runningTextFromTitle(c.file), c.text);
    }
}

TEST(PagesFiles, PageDelayIsAnyWholeNumberOfSecondsUpToADay)
{
    struct Case
    {
        QByteArray file;
        std::optional<int> seconds;
    };
    const QList<Case> cases = {
        {"10\r\n", 10},  {"0\r\n", 0},          {"\r\n", 0},        {"32\r\n", 32},
        {"33\r\n", 33},  {"600\r\n", 600},      {"86400", 86400},   {"86401", std::nullopt},
        {"ten\r\n", std::nullopt}, {"-5", std::nullopt}, {"1.5", std::nullopt},
        {"99999999999999", std::nullopt}, {"\"15\"", 15}, {"15,20", 15}, {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(pageDelayFromFile(c.file), c.seconds);
    }
}

TEST(BoardOptions, CommandLine)
{
    QString error;
    const auto defaults = parseBoardOptions({"kesmar"}, &error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->port, 6005);
    EXPECT_TRUE(defaults->allowed.isEmpty());

    const auto set = parseBoardOptions({"kesmar", "--dir", "/srv/board", "--port", "7000", "--allow", "10.0.0.5,::1"}, &error);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->dir, "/srv/board");
    EXPECT_EQ(set->port, 7000);
    EXPECT_EQ(set->allowed, QList<QHostAddress>({QHostAddress("10.0.0.5"), QHostAddress("::1")}));

    for (const QStringList &bad : {QStringList{"kesmar", "--port", "0"}, QStringList{"kesmar", "--port", "70000"},
                                   QStringList{"kesmar", "--allow", "not-an-address"}, QStringList{"kesmar", "extra"}}) {
        EXPECT_FALSE(parseBoardOptions(bad, &error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
