/*
 * Checks the day file codec. DayFile::encode turns the DayLists ticket lists and the KeyLocks
 * boxes into a text of quoted lines ending in CR LF. DayFile::decode reads such a text back into
 * lists that already hold values, and returns whether the file's day stamp matches the one passed
 * in. Tests compare encoded bytes with a fixture and with their own re-encoding, replace single
 * lines of a good file, cut it short, or feed it arbitrary bytes. After every read, expectSane
 * checks that each next-slot index and status is still in range.
 */
#include "DayFile.h"
#include "DayLists.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {

// Every encoded day file is exactly this long, whatever the lists hold; both the fixture and the
// fully filled random day are checked against it.
constexpr qsizetype FullFileSize = 527906;

// A missing or unreadable fixture gives an empty array, so the test fails at its size check
// instead of stopping.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TEST_FIXTURES "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where two byte strings first differ, to keep failures of 500 KB files readable.
qsizetype firstDifference(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return i;
    }
    // When one string is a prefix of the other, they differ at the end of the shorter one; for
    // example, "ab" against "abc" gives 2, and -1 means equal.
    return a.size() == b.size() ? -1 : n;
}

// The worked example: running number 4; key 1 issued 1001 (taken by counter 3,
// which called it at 09:15:02) and 1002 (waiting); key 2 issued 2003. Key 1 is
// locked and "Set / Reset" is ticked.
void workedExample(DayLists& d, KeyLocks& locks)
{
    // Clearing first means only the tickets added below exist, so the encoded bytes depend on
    // nothing else.
    d.clearLists();
    d.NextNumber = 4;
    ASSERT_TRUE(d.AddTicketToKey(1, "1001"));
    ASSERT_TRUE(d.AddTicketToKey(1, "1002"));
    ASSERT_TRUE(d.AddTicketToKey(2, "2003"));
    // A return of 1 means key 1's first waiting ticket, 1001, moved; the next lines address
    // counter slot 1, where it lands on a cleared counter.
    ASSERT_EQ(d.MoveTicketToCounter(1, 3), 1);
    d.TableNums[3].setStatus(1, NumList::Called);
    d.TableNums[3].setTimeStamp(1, "09:15:02    13/05/14");
    locks.chkLock[1] = 1;
    locks.optLock = 1;
}

QList<QByteArray> linesOf(const QByteArray& file)
{
    // The file ends in CR LF, so splitting on '\n' leaves one empty last element. Each kept line
    // still ends in '\r', which a replacement line must supply itself.
    QList<QByteArray> lines = file.split('\n');
    lines.removeLast(); // after the last CR LF
    return lines;
}

QByteArray joinLines(const QList<QByteArray>& lines)
{
    // This undoes linesOf: each line gets its '\n' back, so joining the split lines of a file that
    // ends in a newline rebuilds the same bytes.
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + '\n';
    return out;
}

// Every field of every list reads within its range: what any input must leave.
void expectSane(const DayLists& d)
{
    // An ASSERT inside the lambda returns only from the lambda, so a bad status stops checking
    // that one list while the remaining lists are still checked.
    auto check = [](const NumList& list) {
        EXPECT_TRUE(NumList::validSlot(list.NextIdx));
        for (int j = 1; j <= NumList::Slots; ++j)
            ASSERT_LE(list.status(j), NumList::Closed);
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        check(d.KeyNums[k]);
    for (int c = 1; c <= DayLists::Counters; ++c)
        check(d.TableNums[c]);
}

} // namespace

TEST(DayFile, NamesAndStamps)
{
    // The name is a two-digit year, month and day, followed by "num.txt".
    EXPECT_EQ(DayFile::fileName(QDate(2014, 5, 13)), QStringLiteral("140513num.txt"));
    EXPECT_EQ(DayFile::fileName(QDate(2009, 1, 2)), QStringLiteral("090102num.txt"));
    // These stamps are pinned here because decode compares the file's stamp line against exactly
    // this value.
    EXPECT_EQ(DayFile::dayStamp(QDate(2014, 5, 13)), 168);
    EXPECT_EQ(DayFile::dayStamp(QDate(2014, 1, 31)), 62);
}

TEST(DayFile, WorkedExampleIsWrittenByteForByte)
{
    DayLists d;
    KeyLocks locks;
    workedExample(d, locks);
    // The size check comes first, so a missing fixture fails here rather than showing up as a
    // difference at byte 0.
    const QByteArray golden = fixture("140513num.txt");
    ASSERT_EQ(golden.size(), FullFileSize);
    const QByteArray out = DayFile::encode(d, locks, QDate(2014, 5, 13));
    EXPECT_EQ(firstDifference(out, golden), -1);

    // Reading the file back gives the same day.
    DayLists back;
    back.clearLists();
    KeyLocks backLocks;
    // This reads as the current day because the fixture's stamp line holds 168, the stamp of
    // 2014-05-13.
    EXPECT_TRUE(DayFile::decode(golden, 168, back, backLocks));
    EXPECT_EQ(firstDifference(DayFile::encode(back, backLocks, QDate(2014, 5, 13)), golden), -1);
    // The duration was never set, so it reads back as four NUL bytes, like a fresh slot, and
    // re-encodes unchanged.
    EXPECT_EQ(back.TableNums[3].duration(1), QByteArray(4, '\0'));
    EXPECT_EQ(back.KeyNums[1].num(2), "1002");
    EXPECT_EQ(back.KeyNums[1].status(2), NumList::Waiting);
}

TEST(DayFile, FullDayRoundTrip)
{
    // The fixed seed makes the random day the same on every run.
    std::mt19937 rng(7);
    auto byte = [&] {
        char c;
        do
            c = char(rng() & 0xFF);
        while (c == '"'); // the format cannot hold a double quote
        return c;
    };
    DayLists d;
    auto fill = [&](NumList& list) {
        // NextIdx is drawn from 1 to 999 and status from 0 to 4, so every value expectSane accepts
        // occurs somewhere.
        list.NextIdx = qint16(1 + rng() % 999);
        for (int j = 1; j <= NumList::Slots; ++j) {
            list.setStatus(j, quint8(rng() % 5));
            // Each field byte is random apart from '"', so the round trip must carry NUL, CR, LF
            // and high bytes unchanged.
            QByteArray num(4, 0), time(20, 0), dur(4, 0);
            for (char& c : num) c = byte();
            for (char& c : time) c = byte();
            for (char& c : dur) c = byte();
            list.setNum(j, num);
            list.setTimeStamp(j, time);
            list.setDuration(j, dur);
        }
    };
    for (int k = 1; k <= DayLists::Keys; ++k)
        fill(d.KeyNums[k]);
    for (int c = 1; c <= DayLists::Counters; ++c)
        fill(d.TableNums[c]);
    d.NextNumber = 9876;
    KeyLocks locks;
    for (int i = 1; i <= KeyLocks::Count; ++i)
        locks.chkLock[i] = quint8(i % 3 == 0);
    const QDate day(2026, 12, 14);
    const QByteArray file = DayFile::encode(d, locks, day);
    // Even with every slot of every list filled, the size does not change.
    ASSERT_EQ(file.size(), FullFileSize);

    DayLists back;
    back.clearLists();
    KeyLocks backLocks;
    ASSERT_TRUE(DayFile::decode(file, DayFile::dayStamp(day), back, backLocks));
    EXPECT_EQ(firstDifference(DayFile::encode(back, backLocks, day), file), -1);
    // These spot checks reach a deep slot of counter 15, a key's next slot and every lock box,
    // beyond the byte comparison.
    EXPECT_EQ(back.TableNums[15].timeStamp(999), d.TableNums[15].timeStamp(999));
    EXPECT_EQ(back.KeyNums[6].NextIdx, d.KeyNums[6].NextIdx);
    EXPECT_EQ(backLocks.chkLock, locks.chkLock);
}

TEST(DayFile, RunningNumberKeepsItsLastFourDigits)
{
    DayLists d;
    d.clearLists();
    // The number 10000 has five digits; only its last four, "0000", are written, and they read
    // back as 0.
    d.NextNumber = 10000;
    const QByteArray file = DayFile::encode(d, KeyLocks(), QDate(2014, 5, 13));
    EXPECT_TRUE(file.startsWith("\"0000\"\r\n"));
    DayLists back;
    KeyLocks locks;
    // The stamp result is ignored; only the running number matters here.
    DayFile::decode(file, 168, back, locks);
    EXPECT_EQ(back.NextNumber, 0);
}

TEST(DayFile, ValuesThatDoNotReadLeaveWhatWasThere)
{
    DayLists d;
    KeyLocks locks;
    workedExample(d, locks);
    // The golden text here is this build's own encode output, not the fixture.
    const QByteArray golden = DayFile::encode(d, locks, QDate(2014, 5, 13));

    struct Case {
        const char* what;
        int line;        // 1-based line of the file
        QByteArray text; // its new content, quotes included
        // This is the result decode must return for the edited file.
        bool stampOk;
        std::function<void(const DayLists&, const KeyLocks&)> check;
    };
    // Before each read: running number 77, every next slot 7, key 1 slot 1
    // holding 9999 with status 3, no locks.
    const std::vector<Case> cases = {
        {"running number with letters", 1, "\"00x4\"", true,
         [](auto& b, auto&) { EXPECT_EQ(b.NextNumber, 77); }},
        {"next slot 0", 2, "\"0000\"", true, [](auto& b, auto&) { EXPECT_EQ(b.KeyNums[1].NextIdx, 7); }},
        {"next slot 1000", 2, "\"1000\"", true, [](auto& b, auto&) { EXPECT_EQ(b.KeyNums[1].NextIdx, 7); }},
        {"status 5", 4, "\"0005\"", true, [](auto& b, auto&) { EXPECT_EQ(b.KeyNums[1].status(1), 3); }},
        {"status with a NUL", 4, QByteArray("\"00\0001\"", 7), true,
         [](auto& b, auto&) { EXPECT_EQ(b.KeyNums[1].status(1), 3); }},
        {"short numbers line pads the partial slot, keeps the rest", 3, "\"10019\"", true,
         [](auto& b, auto&) {
             EXPECT_EQ(b.KeyNums[1].num(1), "1001");
             EXPECT_EQ(b.KeyNums[1].num(2), "9   ");
             EXPECT_EQ(b.KeyNums[1].num(3), "5555");
         }},
        {"short time line", 31, "\"09:15\"", true,
         [](auto& b, auto&) {
             EXPECT_EQ(b.TableNums[3].timeStamp(1), "09:15" + QByteArray(15, ' '));
             EXPECT_EQ(b.TableNums[3].timeStamp(2), "old call            ");
         }},
        {"stamp of another day", 80, "\"169\"", false, nullptr},
        {"stamp not a number", 80, "\"1x8\"", false, nullptr},
        {"stamp without quotes still reads", 80, "168", true, nullptr},
        {"lock line: bad digits leave their boxes", 81, "\"1x2\"", true,
         [](auto&, auto& l) {
             // '1' locks box 1; 'x' and '2' are not taken, so boxes 2 and 3 keep 0, and optLock,
             // which lies past the end of this short line, keeps 0.
             EXPECT_EQ(l.chkLock[1], 1);
             EXPECT_EQ(l.chkLock[2], 0);
             EXPECT_EQ(l.chkLock[3], 0);
             EXPECT_EQ(l.optLock, 0);
         }},
    };
    // Each case edits a fresh copy of the golden lines and reads into lists preloaded with
    // sentinel values, so any value that fails to read shows up as its sentinel left in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QByteArray> lines = linesOf(golden);
        // Split lines keep their '\r', so the replacement must add one back.
        lines[c.line - 1] = c.text + '\r';
        DayLists back;
        back.clearLists();
        back.NextNumber = 77;
        for (int k = 1; k <= DayLists::Keys; ++k)
            back.KeyNums[k].NextIdx = 7;
        back.KeyNums[1].setNum(1, "9999");
        back.KeyNums[1].setStatus(1, 3);
        back.KeyNums[1].setNum(3, "5555");
        back.TableNums[3].setTimeStamp(2, "old call");
        KeyLocks backLocks;
        // 169 is another day's stamp and "1x8" is not a number, so both give false; an unquoted
        // 168 is still accepted.
        EXPECT_EQ(DayFile::decode(joinLines(lines), 168, back, backLocks), c.stampOk);
        if (c.check)
            c.check(back, backLocks);
        expectSane(back);
    }
}

TEST(DayFile, FilesThatEndEarlyAreStale)
{
    DayLists d;
    KeyLocks locks;
    workedExample(d, locks);
    const QByteArray golden = DayFile::encode(d, locks, QDate(2014, 5, 13));
    // The search runs from the end, where the stamp line sits after the lists.
    const qsizetype stampLine = golden.lastIndexOf("\"168\"");
    // Every cut before the stamp line reads as another day; cuts after it keep
    // the locks that are there.
    for (qsizetype cut = 0; cut < golden.size(); cut += 4099) {
        DayLists back;
        back.clearLists();
        KeyLocks backLocks;
        const bool current = DayFile::decode(golden.left(cut), 168, back, backLocks);
        EXPECT_EQ(current, false) << cut;
        expectSane(back);
    }
    DayLists back;
    KeyLocks backLocks;
    // Seven bytes ("168" in quotes, then CR LF) reach the lock line, and three more keep '"10'.
    // Box 1 reads 1, box 2 reads 0, and nothing else of the line is present.
    EXPECT_TRUE(DayFile::decode(golden.left(stampLine + 7 + 3), 168, back, backLocks)); // '"10'
    EXPECT_EQ(backLocks.chkLock[1], 1);
    EXPECT_EQ(backLocks.chkLock[2], 0);
    EXPECT_EQ(backLocks.optLock, 0); // beyond the end of the short lock line
}

TEST(DayFile, AnyInputLoadsWithoutHarm)
{
    DayLists d;
    KeyLocks locks;
    workedExample(d, locks);
    const QByteArray golden = DayFile::encode(d, locks, QDate(2014, 5, 13));
    std::mt19937 rng(11);

    std::vector<QByteArray> inputs;
    inputs.push_back(QByteArray());
    inputs.push_back(QByteArray(FullFileSize, '\0'));
    inputs.push_back(QByteArray(FullFileSize, '"'));
    inputs.push_back(QByteArray(1000, '\r'));
    QByteArray noQuotes = golden;
    noQuotes.replace('"', "");
    inputs.push_back(noQuotes);
    QByteArray oneQuoteMissing = golden;
    // This removes the first quote at or after byte 10, which lies past the first line.
    oneQuoteMissing.remove(oneQuoteMissing.indexOf('"', 10), 1);
    inputs.push_back(oneQuoteMissing);
    QByteArray lfOnly = golden;
    lfOnly.replace("\r\n", "\n");
    inputs.push_back(lfOnly);
    for (int i = 0; i < 20; ++i) {
        // Random lengths run up to 600000, beyond the size of a real file.
        QByteArray random(qsizetype(rng() % 600000), '\0');
        for (char& c : random)
            c = char(rng());
        inputs.push_back(random);
        // The real file with every line cut or grown to a random length.
        QList<QByteArray> lines = linesOf(golden);
        for (QByteArray& l : lines) {
            const qsizetype len = qsizetype(rng() % 30000);
            // Each line is cut, or padded with one random digit, to a length below 30000, so
            // fields come out both short and far too long.
            l = len < l.size() ? l.left(len) : l + QByteArray(len - l.size(), char('0' + rng() % 10));
        }
        inputs.push_back(joinLines(lines));
    }
    for (const QByteArray& input : inputs) {
        DayLists back;
        back.clearLists();
        KeyLocks backLocks;
        // The stamp result is ignored; only the range invariants are checked.
        DayFile::decode(input, 168, back, backLocks);
        expectSane(back);
        // Lock boxes must only ever hold 0 or 1.
        for (int i = 1; i <= KeyLocks::Count; ++i)
            EXPECT_LE(backLocks.chkLock[i], 1);
    }
}
