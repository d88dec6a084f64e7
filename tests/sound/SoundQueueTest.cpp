#include "SoundSettings.h"
#include "mSoundMain.h"

#include <gtest/gtest.h>

namespace {

// Queues n single records with codes 0, 1, 2, ... (mod 51).
void writeSingles(mSoundMain& q, int n)
{
    for (int i = 0; i < n; ++i) {
        const qint16 c = qint16(i % mSoundMain::kCodes);
        q.queueCodes(&c, 1, 0);
    }
}

TEST(SoundQueue, StartsEmptyAndWrapsBothIndexes)
{
    mSoundMain q;
    q.SoundQueueWrite = 77;
    q.SoundQueue[5].Pending = 1;
    q.InitSoundQueue();
    EXPECT_TRUE(q.IsSoundQueueEmpty());
    EXPECT_EQ(q.SoundQueueWrite, 1);
    EXPECT_EQ(q.SoundQueueRead, 1);

    writeSingles(q, 200);
    EXPECT_EQ(q.SoundQueueWrite, 1) << "the 200th write wraps at once";
    EXPECT_EQ(q.pendingCount(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(q.takeNext());
    EXPECT_EQ(q.SoundQueueRead, 201) << "one past record 200 until the next step";
    EXPECT_TRUE(q.IsSoundQueueEmpty());
    EXPECT_FALSE(q.takeNext());
    EXPECT_EQ(q.SoundQueueRead, 1) << "the next step starts at record 1 and waits there";
    const qint16 c = 7;
    q.queueCodes(&c, 1, 0);
    q.SpeakerTable[0][7] = "seven.wav";
    EXPECT_EQ(q.takeNext(), QString("seven.wav"));
    EXPECT_EQ(q.SoundQueueRead, 2);
}

TEST(SoundQueue, AFullRingKeepsEveryPendingSoundAndDropsWholeBlocks)
{
    mSoundMain q;
    q.InitSoundQueue();
    writeSingles(q, 201);
    EXPECT_EQ(q.pendingCount(), 200);
    EXPECT_EQ(q.SoundQueue[1].SoundCode, 0) << "the first sound is still the first: nothing overwritten";
    EXPECT_EQ(q.SoundQueueWrite, 1);

    // Room for 3 records: a block of 4 is dropped whole, a block of 3 fits.
    for (int i = 0; i < 3; ++i)
        q.takeNext();
    const qint16 four[] = {10, 1, 2, 11};
    EXPECT_FALSE(q.queueCodes(four, 4, 2));
    EXPECT_EQ(q.pendingCount(), 197);
    EXPECT_EQ(q.SoundQueueWrite, 1);
    EXPECT_TRUE(q.queueCodes(four, 3, 2));
    EXPECT_EQ(q.pendingCount(), 200);
    EXPECT_EQ(q.SoundQueue[3].SoundCode, 2);
    EXPECT_EQ(q.SoundQueue[3].LangCode, 2);
}

TEST(SoundQueue, LanguagesReadTheirCrossedTablesAndBadCodesAreDropped)
{
    SoundSettings s;
    s.lstSpeaKer[0] = {"v0.wav", "v1.wav"};
    s.lstSpeaKer[1] = {"e0.wav", "e1.wav"};
    s.lstSpeaKer[2] = QList<QByteArray>(11, "c.wav");
    s.lstSpeaKer[2][1] = "/abs/c1.wav";
    mSoundMain q;
    q.LoadSoundTables(s, "/data");
    q.InitSoundQueue();
    EXPECT_EQ(q.SpeakerTable[0][0], "/data/v0.wav") << "relative paths from the data folder";
    EXPECT_EQ(q.SpeakerTable[2][1], "/abs/c1.wav");
    EXPECT_EQ(q.SpeakerTable[2][10], "/data/c.wav");
    EXPECT_TRUE(q.SpeakerTable[2][11].isEmpty()) << "a list of 11 entries: codes 11 to 50 empty";
    EXPECT_TRUE(q.SpeakerTable[2][50].isEmpty());

    struct Case { qint16 code; qint16 lang; QString file; };
    const Case cases[] = {
        {1, 0, "/data/v1.wav"}, // Vietnamese
        {1, 2, "/data/e1.wav"}, // English reads table 1
        {1, 1, "/abs/c1.wav"},  // Chinese reads table 2
        {1, 3, "/data/v1.wav"}, // any other language: table 0
        {1, -1, "/data/v1.wav"},
    };
    for (const Case& c : cases) {
        q.queueCodes(&c.code, 1, c.lang);
        EXPECT_EQ(q.takeNext(), c.file) << "language " << c.lang;
    }

    // Codes outside 0..50 read no table, stop being pending, and the step goes on.
    const qint16 codes[] = {51, -1, 110, 0};
    q.queueCodes(codes, 4, 0);
    EXPECT_EQ(q.takeNext(), QString("/data/v0.wav"));
    EXPECT_TRUE(q.IsSoundQueueEmpty());
    const qint16 bad = 60;
    q.queueCodes(&bad, 1, 0);
    EXPECT_FALSE(q.takeNext());
    EXPECT_TRUE(q.IsSoundQueueEmpty());
}

} // namespace
