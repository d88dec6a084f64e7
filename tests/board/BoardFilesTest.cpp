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
        // Three characters, not three bytes: a two-byte letter among them stays whole.
        {"\xC3\xA0xyXin ch\xC3\xA0o\r\n", QString::fromUtf8("Xin chào")},
        {"x\xE1\xBB\x9Ay\xE1\xBB\x9Cn", QString::fromUtf8("Ờn")},
        {"\"\xF0\x9F\x98\x80" "ab\xC4\x90\xC3\xB4ng\"\r\n", QString::fromUtf8("Đông")},
        {"\xEF\xBB\xBF\"Xin ch\xC3\xA0o, qu\xC3\xBD\"\r\n", QString::fromUtf8("Xin chào, quý")},
        {"\xEF\xBB\xBF\r\n", ""},
        {"\xC3\xA0\xC3\xA0\xC3\xA0", ""},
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
    const auto defaults = parseBoardOptions({"kesmar"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->port, 6005);
    EXPECT_TRUE(defaults.options->allowed.isEmpty());

    const auto set = parseBoardOptions({"kesmar", "--dir", "/srv/board", "--port", "7000", "--allow", "10.0.0.5,::1"});
    ASSERT_TRUE(set.options);
    EXPECT_EQ(set.options->dir, "/srv/board");
    EXPECT_EQ(set.options->port, 7000);
    EXPECT_EQ(set.options->allowed, QList<QHostAddress>({QHostAddress("10.0.0.5"), QHostAddress("::1")}));

    for (const QStringList &bad : {QStringList{"kesmar", "--port", "0"}, QStringList{"kesmar", "--port", "70000"},
                                   QStringList{"kesmar", "--allow", "not-an-address"}, QStringList{"kesmar", "extra"},
                                   QStringList{"kesmar", "--bogus"}}) {
        const auto result = parseBoardOptions(bad);
        EXPECT_FALSE(result.options) << bad.join(' ').toStdString();
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.text.startsWith("kesmar: ")) << result.text.toStdString();
    }
}

} // namespace
