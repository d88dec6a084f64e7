#include "Files.h"
#include "QuotedList.h"
#include "ServiceHoursStore.h"
#include "SimPlatform.h"
#include "mTime.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The twelve values in file order.
QList<QByteArray> values(const ServiceHours& h)
{
    QList<QByteArray> v;
    for (int i = 0; i < ServiceHours::Rows; ++i)
        v << h.txtBeginTime(i) << h.txtEndTime(i);
    for (int s = 0; s < ServiceHours::Slots; ++s)
        v << h.playFile(s);
    return v;
}

QList<QByteArray> padded(QList<QByteArray> v)
{
    while (v.size() < ServiceHours::Values)
        v << QByteArray();
    return v;
}

TEST(ServiceHoursFile, ReadsValueByValueAndLeavesMissingOnesEmpty)
{
    struct Case {
        const char* name;
        QByteArray data;
        QList<QByteArray> expected; // padded with empty values to twelve
    } cases[] = {
        {"empty file", "", {}},
        {"short file", "\"12:00\"\r\n\"13:00\"\r\n\"08:00\"\r\n", {"12:00", "13:00", "08:00"}},
        {"bare values end at a comma", "12:00,13:00\r\n 08:00 \r\n", {"12:00", "13:00", "08:00"}},
        {"quoted value keeps its comma", "\"a,b\"\r\n", {"a,b"}},
        {"LF and CR line ends", "\"1\"\n\"2\"\r\"3\"\r\n", {"1", "2", "3"}},
        {"a quote inside a value cuts it", "\"07\"30\"\r\n\"x\"\r\n", {"07", "x"}},
        {"unterminated quote runs to the end", "\"abc\r\ndef", {"abc\r\ndef"}},
        {"extra values are ignored",
         "\"1\"\r\n\"2\"\r\n\"3\"\r\n\"4\"\r\n\"5\"\r\n\"6\"\r\n\"7\"\r\n\"8\"\r\n\"9\"\r\n\"10\"\r\n\"11\"\r\n\"12\"\r\n\"13\"\r\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
    };
    for (const auto& c : cases) {
        ServiceHours h;
        h.readFrom("\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n\"old\"\r\n");
        h.readFrom(c.data);
        EXPECT_EQ(values(h), padded(c.expected)) << c.name;
    }
}

TEST(ServiceHoursFile, GoldenFileRoundTripsByteForByte)
{
    const QByteArray golden = readAll(TEST_FIXTURES "/time.tmr");
    ServiceHours h;
    h.readFrom(golden);
    EXPECT_EQ(h.txtBeginTime(1), "08:00");
    EXPECT_EQ(h.txtEndTime(3), "hidden 8");
    EXPECT_EQ(h.playFile(1), "");
    EXPECT_EQ(h.slotTime(0), "12:00");
    EXPECT_EQ(h.slotTime(1), "13:00");
    EXPECT_EQ(h.slotTime(2), "08:00");
    EXPECT_EQ(h.slotTime(3), "17:00");
    EXPECT_EQ(h.toBytes(), golden);
}

TEST(ServiceHoursFile, SettersRefuseTextsTheFileCannotHold)
{
    ServiceHours h;
    ASSERT_TRUE(h.setTxtBeginTime(1, "07:30"));
    ASSERT_TRUE(h.setPlayFile(2, "/a.wav"));
    for (const QByteArray& bad : {QByteArray("07\":30"), QByteArray("07:30\r\n"), QByteArray("\n")}) {
        EXPECT_FALSE(h.setTxtBeginTime(1, bad));
        EXPECT_FALSE(h.setTxtEndTime(0, bad));
        EXPECT_FALSE(h.setPlayFile(2, bad));
    }
    EXPECT_FALSE(h.setTxtBeginTime(4, "1:00"));
    EXPECT_FALSE(h.setPlayFile(-1, "x"));
    EXPECT_EQ(h.txtBeginTime(1), "07:30");
    EXPECT_EQ(h.playFile(2), "/a.wav");
    EXPECT_EQ(h.txtEndTime(0), "");
}

TEST(ServiceHoursFile, SurvivesRandomBytes)
{
    auto* rng = QRandomGenerator::global();
    const QByteArray alphabet("\"\r\n, :0123456789abc\t\xff");
    for (int round = 0; round < 3000; ++round) {
        QByteArray data(int(rng->bounded(200)), Qt::Uninitialized);
        const bool anyByte = round % 2;
        for (char& c : data)
            c = anyByte ? char(rng->bounded(256)) : alphabet[int(rng->bounded(alphabet.size()))];
        ServiceHours h;
        h.readFrom(data);
        // Whatever was read that the file can hold is read back the same.
        bool safe = true;
        for (const QByteArray& v : values(h))
            safe = safe && isQuotedListSafe(v);
        if (safe) {
            ServiceHours again;
            again.readFrom(h.toBytes());
            EXPECT_EQ(values(again), values(h)) << data.toHex().toStdString();
        }
        // The time rules take any of it without a crash, and a value that is not a
        // time never counts as one: not even as lying between itself and itself.
        const QList<QByteArray> v = values(h);
        for (int i = 0; i < v.size(); ++i) {
            const bool readable = mTime::ReadTimeOfDay(v[i]).has_value();
            EXPECT_EQ(mTime::IsTimeBetween(v[i], v[i], v[i]), readable) << v[i].toHex().toStdString();
            const QByteArray& next = v[(i + 1) % v.size()];
            if (mTime::IsTimeBetween(v[i], next, next) || mTime::IsTimeBetween(next, v[i], next)) {
                EXPECT_TRUE(readable && mTime::ReadTimeOfDay(next)) << v[i].toHex().toStdString();
            }
        }
    }
}

class ServiceHoursStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        player = sim.createWavePlayer();
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    SimPlatform sim;
    QTemporaryDir dir;
    std::unique_ptr<WavePlayer> player;
    int playerAsked = 0;
    ServiceHoursStore store{dir.path(), [this] {
                                ++playerAsked;
                                return player.get();
                            }};
};

TEST_F(ServiceHoursStoreTest, LoadsOnFirstUseWritesOnlyOnSaveAndReloadsAfterClose)
{
    const QByteArray golden = readAll(TEST_FIXTURES "/time.tmr");
    writeFile(store.filePath(), golden);
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(store.hours().txtBeginTime(2), "17:00");

    // The file changes under a loaded store: the live values stay.
    writeFile(store.filePath(), "\"1:00\"\r\n");
    EXPECT_EQ(store.hours().txtBeginTime(2), "17:00");

    // An edit counts at once and writes nothing.
    ASSERT_TRUE(store.hours().setTxtBeginTime(2, "16:00"));
    mTime time(sim.clock(), store);
    sim.simClock().wallAtZero = QDateTime(QDate(2026, 12, 14), QTime(16, 30));
    EXPECT_FALSE(time.IsServiceTime());
    EXPECT_EQ(readAll(store.filePath()), "\"1:00\"\r\n");

    // Closed without saving: the next use reads the file again.
    store.close();
    EXPECT_FALSE(store.isLoaded());
    EXPECT_EQ(store.hours().txtBeginTime(0), "1:00");
    EXPECT_EQ(store.hours().txtBeginTime(2), "");

    ASSERT_TRUE(store.hours().setTxtBeginTime(2, "18:00"));
    ASSERT_TRUE(store.SaveTimes());
    store.close();
    EXPECT_EQ(store.hours().txtBeginTime(2), "18:00");
}

TEST_F(ServiceHoursStoreTest, MissingOrUnreadableFileLeavesTheValues)
{
    EXPECT_EQ(values(store.hours()), padded({}));
    EXPECT_FALSE(QFile::exists(store.filePath())) << "loading creates no file";

    ASSERT_TRUE(store.hours().setTxtBeginTime(1, "08:00"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(ServiceHours::FileName))); // unreadable as a file
    store.LoadTimes();
    EXPECT_EQ(store.hours().txtBeginTime(1), "08:00");
}

TEST_F(ServiceHoursStoreTest, ServiceTimeTakesRandomHoursAndNeedsAReadableOffTime)
{
    auto* rng = QRandomGenerator::global();
    const QByteArray alphabet("\"\r\n :0123456789");
    auto randomTime = [rng] {
        return QByteArray::number(rng->bounded(30)) + ':' + QByteArray::number(rng->bounded(70)).rightJustified(2, '0');
    };
    mTime time(sim.clock(), store);
    for (int round = 0; round < 400; ++round) {
        // Twelve values, each a time (some out of range), a time with something
        // around it, garbage or nothing; now and then the file is cut anywhere.
        QByteArray data;
        for (int i = 0; i < ServiceHours::Values; ++i) {
            QByteArray v;
            switch (rng->bounded(4)) {
            case 0: v = randomTime(); break;
            case 1: v = rng->bounded(2) ? " " + randomTime() : randomTime() + ":5x"; break;
            case 2:
                for (int n = int(rng->bounded(8)); n > 0; --n)
                    v += alphabet[int(rng->bounded(alphabet.size()))];
                break;
            default: break;
            }
            data += '"' + v + "\"\r\n";
        }
        if (rng->bounded(10) == 0)
            data.truncate(int(rng->bounded(data.size() + 1)));
        writeFile(store.filePath(), data);
        store.close();
        const int minute = int(rng->bounded(24 * 60));
        sim.simClock().wallAtZero = QDateTime(QDate(2026, 12, 14), QTime(minute / 60, minute % 60));
        sim.simClock().nowMs = 0;
        const ServiceHours& h = store.hours();
        const QByteArray now = QTime(minute / 60, minute % 60).toString("hh:mm").toLatin1();
        const bool inBreak = mTime::IsTimeBetween(now, h.txtBeginTime(0), h.txtEndTime(0));
        const bool offReadable = mTime::ReadTimeOfDay(h.txtBeginTime(2)).has_value();
        const bool open = time.IsServiceTime();
        SCOPED_TRACE(data.toHex().toStdString() + " at " + now.toStdString());
        if (inBreak || !offReadable) {
            EXPECT_FALSE(open);
        }
        if (open) {
            EXPECT_TRUE(mTime::IsTimeNotAfter(now, h.txtBeginTime(2)));
        }
    }
}

TEST_F(ServiceHoursStoreTest, AHugeFileIsReadOnlyUpToWhatTheFormatHolds)
{
    // One 2 MB line: a damaged file, read up to the format's bound and no further.
    writeFile(store.filePath(), "\"" + QByteArray(2 * 1024 * 1024, '7') + "\"\r\n");
    for (const QByteArray& v : values(store.hours()))
        EXPECT_LE(v.size(), ServiceHours::MaxFileBytes);
    EXPECT_EQ(store.hours().txtBeginTime(0).left(3), "777") << "what was read still counts";
}

TEST_F(ServiceHoursStoreTest, FailedSaveLeavesTheOldFileWhole)
{
    const QByteArray golden = readAll(TEST_FIXTURES "/time.tmr");
    writeFile(store.filePath(), golden);
    ASSERT_TRUE(store.hours().setTxtBeginTime(1, "07:30"));
    Files::failWritesAfterBytesForTesting(20);
    EXPECT_FALSE(store.SaveTimes());
    Files::failWritesAfterBytesForTesting(-1);
    EXPECT_EQ(readAll(store.filePath()), golden);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(ServiceHours::FileName)});
}

TEST_F(ServiceHoursStoreTest, PlayButtonPlaysOnlyAnExistingFile)
{
    writeFile(path("here.wav"), "RIFF");
    ServiceHours& h = store.hours();
    ASSERT_TRUE(h.setPlayFile(0, QFile::encodeName(path("here.wav"))));
    ASSERT_TRUE(h.setPlayFile(1, QFile::encodeName(path("gone.wav"))));
    ASSERT_TRUE(h.setPlayFile(2, "here.wav")); // relative: from the data folder
    ASSERT_TRUE(h.setPlayFile(3, QFile::encodeName(dir.path())));

    for (int slot : {1, 3})
        store.cmdPlay_Click(slot);
    store.cmdPlay_Click(7);
    EXPECT_TRUE(sim.simAudio().played.isEmpty());
    EXPECT_EQ(playerAsked, 0) << "the player is not touched for a file that is not there";

    store.cmdPlay_Click(0);
    store.cmdPlay_Click(2);
    EXPECT_EQ(sim.simAudio().played, (QStringList{path("here.wav"), path("here.wav")}));
}

} // namespace
