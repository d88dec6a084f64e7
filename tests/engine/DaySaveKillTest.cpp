#include "DayFile.h"
#include "SaveLoopStates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

// A process killed in the middle of a save leaves the day file whole: the state
// of the save before, or of the save that was running.
TEST(DaySave, KilledDuringASaveLeavesAWholeFile)
{
    QByteArray states[2];
    for (int which = 0; which < 2; ++which) {
        DayLists d;
        KeyLocks locks;
        FillSaveLoopState(d, locks, which);
        states[which] = DayFile::encode(d, locks, SaveLoopNow.date());
    }
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(DayFile::fileName(SaveLoopNow.date()));
    std::mt19937 rng(3);
    int seen[2] = {0, 0};
    for (int run = 0; run < 25; ++run) {
        QProcess saver;
        saver.start(QStringLiteral(SAVE_LOOP), {dir.path()});
        ASSERT_TRUE(saver.waitForStarted(5000));
        ASSERT_TRUE(saver.waitForReadyRead(10000)) << "the helper never got ready";
        QThread::usleep(rng() % 40000); // anywhere within a few saves
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(5000));
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit);

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray file = f.readAll();
        const int which = file == states[0] ? 0 : file == states[1] ? 1 : -1;
        ASSERT_NE(which, -1) << "torn file of " << file.size() << " bytes in run " << run;
        ++seen[which];
    }
    // Which state survived depends on the machine's speed; shown, not asserted.
    RecordProperty("first_state", seen[0]);
    RecordProperty("second_state", seen[1]);
}
