// A ticket's life with the real programs: ostrel offscreen on a pseudo-terminal to
// busim, whose counter keypads call and finish the tickets waiting in today's day file.
// (The ticket keypad's side of the life has its own end-to-end test.)
#include "DayFile.h"
#include "DayLists.h"
#include "EndToEnd.h"
#include "FloorTable.h"
#include "FrameSplitter.h"
#include "GroupConfig.h"
#include "SoundSettings.h"
#include "TavoFrame.h"
#include "Tavomsg.h"
#include "mTime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The runs busim received, as its log writes them, in order.
QList<QByteArray> received(const QString& log)
{
    QList<QByteArray> out;
    for (QByteArray line : readFile(log).split('\n')) {
        const qsizetype at = line.indexOf(" RX ");
        if (at < 0)
            continue;
        line = line.mid(at + 4);
        line.chop(line.endsWith(" ok") ? 3 : line.endsWith(" bad") ? 4 : 0);
        out.append(line);
    }
    return out;
}

// The log's position of a frame, or -1.
qsizetype find(const QList<QByteArray>& runs, const QByteArray& frame, qsizetype from = 0)
{
    return runs.indexOf(EscapedBytes(frame), from);
}

// The slot of the counter's list that holds the number, or 0.
int slotOf(const NumList& list, const QByteArray& number)
{
    for (int s = 1; s <= NumList::Slots; ++s) {
        if (list.num(s) == number)
            return s;
    }
    return 0;
}

} // namespace

TEST(AnswerEndToEnd, TicketsCalledShownFinishedAndSaved)
{
    QTemporaryDir work;
    QDir(work.path()).mkpath("config/ostrel");
    QDir(work.path()).mkpath("data");
    const QString data = work.filePath("data");

    // Today's day file: tickets 2001 and 2002 wait in key 2's list. Counters 3 and 4
    // serve key 2; counter 4 is on floor 2.
    const QDate today = QDate::currentDate();
    DayLists lists;
    lists.clearLists();
    lists.NextNumber = 3;
    lists.AddTicketToKey(2, "2001");
    lists.AddTicketToKey(2, "2002");
    ASSERT_TRUE(writeFile(QDir(data).filePath(DayFile::fileName(today)), DayFile::encode(lists, KeyLocks{}, today)));
    GroupConfig groups;
    for (const char* counter : {"3", "4"}) {
        groups.cboTables(1).setEditText(counter);
        groups.cboTables(1).add();
    }
    ASSERT_TRUE(writeFile(QDir(data).filePath("groups.txt"), groups.save()));
    FloorTable floors;
    floors.setTxtStair(3, "1");
    floors.setTxtStair(4, "2");
    ASSERT_TRUE(writeFile(QDir(data).filePath("stair.txt"), floors.save()));
    // "Version 2.0": every call reaches the board and the voice, in all three languages.
    SoundSettings sound;
    sound.chkVersion = 1;
    sound.chkLanguage = {1, 1, 1};
    ASSERT_TRUE(writeFile(QDir(data).filePath(SoundSettings::FileName), sound.save()));

    // Keypads 3 and 4 take the next customer, then finish; every other device answers
    // at once so that a polling round is short.
    const QString log = work.filePath("bus.log");
    const QStringList args =
        QStringList{"--log", log, "--keypad", "3:02,04", "--keypad", "4:02,04"} + answeringAtOnceExcept({3, 4});
    QProcess bus;
    const QByteArray device = startBusim(bus, args);
    ASSERT_FALSE(device.isEmpty()) << "busim did not start";
    ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n"));

    QProcess ostrel;
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), data));

    const QByteArray finishedAt4 = BuildTavoFrame(4, "E3", "0000");
    QElapsedTimer waited;
    waited.start();
    while (find(received(log), finishedAt4) < 0 && waited.elapsed() < 30000)
        ostrel.waitForFinished(200);
    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000));
    EXPECT_EQ(ostrel.exitCode(), 0);
    bus.terminate();
    bus.waitForFinished(3000);

    const QList<QByteArray> runs = received(log);
    // Each call: the number to the keypad, its display text, the board's data.
    const qsizetype call3 = find(runs, BuildTavoFrame(3, "E5", "2001"));
    ASSERT_GE(call3, 0) << readFile(log).constData();
    EXPECT_EQ(runs.value(call3 + 1), EscapedBytes(DisplayTextFrame(3, "2001")));
    EXPECT_EQ(runs.value(call3 + 2), EscapedBytes(BuildTavoFrame(252, "F5", "1F32001")));
    const qsizetype call4 = find(runs, BuildTavoFrame(4, "E5", "2002"), call3);
    ASSERT_GT(call4, call3);
    EXPECT_EQ(runs.value(call4 + 1), EscapedBytes(DisplayTextFrame(4, "2002")));
    EXPECT_EQ(runs.value(call4 + 2), EscapedBytes(BuildTavoFrame(252, "F5", "2F42002")));
    // The finishes: the idle glyph to each keypad, then "E3".
    const qsizetype finish3 = find(runs, DisplayTextFrame(3, Tavomsg::IdleGlyph), call4);
    ASSERT_GT(finish3, call4);
    EXPECT_EQ(runs.value(finish3 + 1), EscapedBytes(BuildTavoFrame(3, "E3", "0000")));
    EXPECT_GT(find(runs, finishedAt4, finish3), finish3);

    // The day file written at SIGTERM holds both tickets closed at their counters,
    // with their call time and duration; key 2 handed both out.
    DayLists saved;
    KeyLocks locks;
    ASSERT_TRUE(DayFile::decode(readFile(QDir(data).filePath(DayFile::fileName(today))), DayFile::dayStamp(today),
                                saved, locks));
    for (const auto& [counter, number] : {std::pair{3, QByteArray("2001")}, std::pair{4, QByteArray("2002")}}) {
        const NumList& list = saved.TableNums[std::size_t(counter)];
        const int slot = slotOf(list, number);
        ASSERT_NE(slot, 0) << number.constData();
        EXPECT_EQ(list.status(slot), NumList::Closed) << number.constData();
        EXPECT_TRUE(mTime::ReadTimeOfDay(list.timeStamp(slot).left(8))) << list.timeStamp(slot).constData();
        EXPECT_EQ(list.timeStamp(slot).mid(12), today.toString("dd/MM/yy").toLatin1());
        bool digits = false;
        const int seconds = list.duration(slot).toInt(&digits);
        EXPECT_TRUE(digits && seconds >= 0 && seconds < 60) << list.duration(slot).constData();
    }
    EXPECT_EQ(saved.KeyNums[2].status(1), NumList::Closed);
    EXPECT_EQ(saved.KeyNums[2].status(2), NumList::Closed);
}
