#include "SoundSettings.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

const QByteArray kExample = "1\r\n"
                            "\"D:\\voice\\0.wav\"\r\n"
                            "\"D:\\voice\\1.wav\"\r\n"
                            "-1\r\n"
                            "1\r\n"
                            "\"D:\\voice\\0.wav\"\r\n"
                            "\"D:\\voice\\1.wav\"\r\n"
                            "-1\r\n"
                            "-1\r\n"
                            "\"100\"\r\n"
                            "\"0\"\r\n"
                            "\"0\"\r\n"
                            "\"1\"\r\n"
                            "\"0\"\r\n";

TEST(SoundSettings, WritesTheExampleByteForByteAndReadsItBack)
{
    SoundSettings s;
    s.lstFilename = {"D:\\voice\\0.wav", "D:\\voice\\1.wav"};
    s.lstSpeaKer[0] = s.lstFilename;
    s.chkLanguage = {1, 0, 0};
    EXPECT_EQ(s.save(), kExample);

    SoundSettings r;
    EXPECT_TRUE(r.load(kExample)) << "reads whole";
    EXPECT_EQ(r.lstFilename, s.lstFilename);
    EXPECT_TRUE(r.lstMusic.isEmpty());
    EXPECT_EQ(r.lstSpeaKer[0], s.lstFilename);
    EXPECT_TRUE(r.lstSpeaKer[1].isEmpty());
    EXPECT_EQ(r.chkLanguage, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(r.chkVersion, 1);
    EXPECT_EQ(r.save(), kExample);
}

TEST(SoundSettings, RoundTripOfEveryField)
{
    SoundSettings s;
    s.lstFilename = {"a.wav"};
    s.lstMusic = {"/m/one.wav", "/m/two \xe9.wav"};
    s.lstSpeaKer[1] = {"e0.wav", "", "e2.wav"};
    s.lstSpeaKer[2] = {"c0.wav"};
    s.chkLanguage = {0, 1, 2};
    s.HSVolume = 73;
    s.chkPlayMusic = 1;
    s.chkVersion = 0;
    s.chkJoinNumber = 1;
    SoundSettings r;
    r.load(s.save());
    EXPECT_EQ(r.save(), s.save());
    EXPECT_EQ(r.lstSpeaKer[1].value(1), QByteArray()) << "an empty entry keeps its place";
    EXPECT_EQ(r.HSVolume, 73);
    EXPECT_EQ(r.chkJoinNumber, 1);
}

TEST(SoundSettings, ShortOrDamagedFilesKeepWhatWasNotRead)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::array<int, 3> languages;
        int version;
        int files;
        bool whole;
    };
    const Case cases[] = {
        {"single language digit 1", "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"1\"\r\n\"0\"\r\n\"0\"\r\n\"1\"\r\n\"0\"\r\n",
         {1, 0, 0}, 1, 0, true},
        {"ends after the file list", "0\r\n\"a.wav\"\r\n", {0, 0, 0}, 1, 1, false},
        {"count larger than the file", "30000\r\n\"a.wav\"\r\n\"b.wav\"\r\n", {0, 0, 0}, 1, 2, false},
        {"negative count", "-5\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"111\"\r\n\"0\"\r\n\"0\"\r\n\"0\"\r\n\"0\"\r\n",
         {1, 1, 1}, 0, 0, false},
        {"unreadable options are skipped", "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n\"1x9\"\r\n\"oops\"\r\n\"7\"\r\n\"x\"\r\n",
         {1, 0, 0}, 1, 0, false},
        {"empty file", "", {0, 0, 0}, 1, 0, false},
    };
    for (const Case& c : cases) {
        SoundSettings s;
        EXPECT_EQ(s.load(c.file), c.whole) << c.what;
        EXPECT_EQ(s.chkLanguage, c.languages) << c.what;
        EXPECT_EQ(s.chkVersion, c.version) << c.what;
        EXPECT_EQ(s.lstFilename.size(), c.files) << c.what;
        EXPECT_EQ(s.HSVolume, 0) << c.what;
    }
}

TEST(SoundSettings, AnyBytesLoadWithoutHarm)
{
    QRandomGenerator rng(12);
    for (int round = 0; round < 300; ++round) {
        QByteArray junk(int(rng.bounded(2000)), Qt::Uninitialized);
        for (char& ch : junk)
            ch = char(rng.bounded(256));
        // Lines and quotes often enough to reach every branch.
        if (round % 2)
            junk.replace('\x01', "\r\n").replace('\x02', "\"");
        SoundSettings s;
        s.load(junk);
        SoundSettings again;
        again.load(s.save());
        EXPECT_EQ(again.save(), s.save()) << "round " << round;
    }

    // 100 MB of one long count: the lists grow only with the lines that are there.
    QByteArray big = "32767\r\n";
    big += QByteArray(100 * 1024 * 1024, 'x');
    SoundSettings s;
    s.load(big);
    EXPECT_EQ(s.lstFilename.size(), 1);
    EXPECT_TRUE(s.lstMusic.isEmpty());
}

} // namespace
