// The real ostrel, offscreen, on a pseudo-terminal to busim: a key pressed on
// ticket keypad 255 comes out of bus printer 254 and is kept as waiting.
#include "DayFile.h"
#include "DayLists.h"
#include "EndToEnd.h"
#include "FrameSplitter.h"
#include "TavoFrame.h"
#include "TicketTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The frames of a text as the console sends them to a printer: "8" and 8
// characters per piece, the rest with its count and blanks.
QList<QByteArray> pieceFrames(int printer, const QByteArray& text)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < text.size(); at += 8) {
        const QByteArray piece = text.mid(at, 8);
        out.append(EscapedBytes(BuildTavoFrame(printer, "F2", QByteArray::number(piece.size()) + piece.leftJustified(8, ' '))));
    }
    return out;
}

// The frames busim received, in order, from its log.
QList<QByteArray> received(const QByteArray& log)
{
    QList<QByteArray> out;
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf(" RX ");
        // The bytes may hold blanks; the verdict follows the last one.
        if (at >= 0)
            out.append(line.mid(at + 4, line.lastIndexOf(' ') - at - 4));
    }
    return out;
}

} // namespace

TEST(TicketEndToEnd, KeyTwoOnKeypad255PrintsOn254AndIsKeptAsWaiting)
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    const QString busLog = work.filePath("bus.log");
    QDir(work.path()).mkpath("data");
    QDir(work.path()).mkpath("config/ostrel");

    // Service hours all day; today's day file with the running number at 5.
    QByteArray times;
    for (const char* v : {"", "", "00:00", "", "23:59", "", "", "", "", "", "", ""})
        times += QByteArray("\"") + v + "\"\r\n";
    ASSERT_TRUE(writeFile(data + "/time.tmr", times));
    auto lists = std::make_unique<DayLists>();
    lists->NextNumber = 5;
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(writeFile(data + "/" + DayFile::fileName(today), DayFile::encode(*lists, KeyLocks{}, today)));

    QProcess bus;
    const QByteArray device = startBusim(bus, {"--press", "2", "--log", busLog});
    ASSERT_FALSE(device.isEmpty()) << "busim did not start";
    ASSERT_TRUE(writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n"));

    QProcess ostrel;
    const QDateTime started = QDateTime::currentDateTime();
    ASSERT_TRUE(startOstrel(ostrel, work.filePath("config"), data));

    // The first status row is answered with key 2: a whole ticket, 41 pieces of
    // about 0.27 s, then the keypad's "F3".
    const QByteArray f3 = EscapedBytes(BuildTavoFrame(255, "F3", "0000"));
    QElapsedTimer waited;
    waited.start();
    while (!received(readFile(busLog)).contains(f3) && waited.elapsed() < 30000)
        ostrel.waitForFinished(250);
    const QDateTime ended = QDateTime::currentDateTime();
    const QByteArray log = readFile(busLog);
    const QList<QByteArray> frames = received(log);
    ASSERT_TRUE(frames.contains(f3)) << log.right(2000).constData();

    QList<QByteArray> toPrinter;
    for (const QByteArray& f : frames) {
        if (f.startsWith("\\x02FE"))
            toPrinter.append(f);
    }
    // The ticket's date and time lie between start and end: one second matches.
    bool matched = false;
    for (QDateTime t = started.addSecs(-1); t <= ended.addSecs(1) && !matched; t = t.addSecs(1)) {
        const QDateTime at(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
        matched = toPrinter == pieceFrames(254, TicketTexts::Build_Print_Char("2005", {}, at));
    }
    EXPECT_TRUE(matched) << toPrinter.size() << " frames to 254";
    EXPECT_EQ(frames.indexOf(f3), frames.lastIndexOf(f3));
    EXPECT_GT(frames.indexOf(f3), frames.indexOf(toPrinter.last())) << "the keypad is answered after the ticket";
    EXPECT_TRUE(log.contains("PRINT 254 ")) << "busim put the whole text together";

    ::kill(pid_t(ostrel.processId()), SIGTERM);
    ASSERT_TRUE(ostrel.waitForFinished(5000));
    EXPECT_EQ(ostrel.exitCode(), 0);
    bus.terminate();
    bus.waitForFinished(3000);

    auto saved = std::make_unique<DayLists>();
    KeyLocks locks;
    ASSERT_TRUE(DayFile::decode(readFile(data + "/" + DayFile::fileName(today)), DayFile::dayStamp(today), *saved,
                                locks));
    EXPECT_EQ(saved->NextNumber, 6);
    EXPECT_EQ(saved->KeyNums[2].num(1), "2005");
    EXPECT_EQ(saved->KeyNums[2].status(1), NumList::Waiting);
}

namespace {

// A data folder with service hours all day and today's day file at running number
// 5, busim pressing key 2 on keypad 255 once, and ostrel on busim's line.
struct TicketRun {
    QTemporaryDir work;
    QString data = work.filePath("data");
    QString busLog = work.filePath("bus.log");
    QDate today = QDate::currentDate();
    QProcess bus;
    QProcess ostrel;

    bool start()
    {
        QDir(work.path()).mkpath("data");
        QDir(work.path()).mkpath("config/ostrel");
        QByteArray times;
        for (const char* v : {"", "", "00:00", "", "23:59", "", "", "", "", "", "", ""})
            times += QByteArray("\"") + v + "\"\r\n";
        auto lists = std::make_unique<DayLists>();
        lists->NextNumber = 5;
        if (!writeFile(data + "/time.tmr", times)
            || !writeFile(data + "/" + DayFile::fileName(today), DayFile::encode(*lists, KeyLocks{}, today)))
            return false;
        const QByteArray device = startBusim(bus, {"--press", "2", "--log", busLog});
        return !device.isEmpty() && writeFile(work.filePath("config/ostrel/ostrel.conf"), "[PORTS]\nCOM2=" + device + "\n")
               && startOstrel(ostrel, work.filePath("config"), data);
    }
    // Waits, looking at busim's log every 2 ms, until a frame satisfies seen.
    bool waitForFrame(const std::function<bool(const QList<QByteArray>&)>& seen, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            if (seen(received(readFile(busLog))))
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    std::unique_ptr<DayLists> saved()
    {
        auto lists = std::make_unique<DayLists>();
        KeyLocks locks;
        if (!DayFile::decode(readFile(data + "/" + DayFile::fileName(today)), DayFile::dayStamp(today), *lists, locks))
            return nullptr;
        return lists;
    }
    ~TicketRun()
    {
        ostrel.kill();
        ostrel.waitForFinished(3000);
        bus.terminate();
        bus.waitForFinished(3000);
    }
};

int printerPieces(const QList<QByteArray>& frames)
{
    int n = 0;
    for (const QByteArray& f : frames)
        n += f.startsWith("\\x02FEF2") ? 1 : 0;
    return n;
}

} // namespace

// SIGTERM the moment the last piece of the ticket reaches printer 254: the closing
// steps run inside that piece's wait, before the keypad is answered, and the ticket
// is in the day file as waiting. The exit takes well under a second.
TEST(TicketEndToEnd, SigtermAsTheLastPieceReachesThePrinterKeepsTheTicket)
{
    TicketRun run;
    ASSERT_TRUE(run.start()) << "busim or ostrel did not start";
    ASSERT_TRUE(run.waitForFrame([](const QList<QByteArray>& f) { return printerPieces(f) >= 41; }, 30000))
        << readFile(run.busLog).right(2000).constData();
    QElapsedTimer exiting;
    exiting.start();
    ::kill(pid_t(run.ostrel.processId()), SIGTERM);
    ASSERT_TRUE(run.ostrel.waitForFinished(5000));
    RecordProperty("exit_ms", int(exiting.elapsed()));
    EXPECT_EQ(run.ostrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.ostrel.exitCode(), 0);
    const QByteArray f3 = EscapedBytes(BuildTavoFrame(255, "F3", "0000"));
    if (received(readFile(run.busLog)).contains(f3))
        GTEST_SKIP() << "the signal came after the ticket was queued (a machine too busy to hit the moment)";

    const auto saved = run.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->NextNumber, 6);
    EXPECT_EQ(saved->KeyNums[2].num(1), "2005");
    EXPECT_EQ(saved->KeyNums[2].status(1), NumList::Waiting);
    EXPECT_EQ(saved->KeyNums[2].NextIdx, 2);
}

// A power cut (kill -9) a second and a half after the ticket was issued: the day
// file already holds it, and the next start would not hand its number out again.
TEST(TicketEndToEnd, KillNineSoonAfterATicketLosesNothing)
{
    TicketRun run;
    ASSERT_TRUE(run.start()) << "busim or ostrel did not start";
    const QByteArray f3 = EscapedBytes(BuildTavoFrame(255, "F3", "0000"));
    ASSERT_TRUE(run.waitForFrame([&](const QList<QByteArray>& f) { return f.contains(f3); }, 30000))
        << readFile(run.busLog).right(2000).constData();
    QThread::msleep(1500);
    run.ostrel.kill();
    ASSERT_TRUE(run.ostrel.waitForFinished(5000));
    EXPECT_EQ(run.ostrel.exitStatus(), QProcess::CrashExit);

    const auto saved = run.saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->NextNumber, 6);
    EXPECT_EQ(saved->KeyNums[2].num(1), "2005");
    EXPECT_EQ(saved->KeyNums[2].status(1), NumList::Waiting);
}
