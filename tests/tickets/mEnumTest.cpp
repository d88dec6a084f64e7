#include "DayFileMaker.h"
#include "mEnum.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <sys/resource.h>

namespace {

using Counts = mEnum::Counts;

Counts countsOf(std::initializer_list<std::pair<int, int>> values)
{
    Counts c{};
    for (auto [counter, n] : values)
        c[counter] = n;
    return c;
}

std::array<int, 16> perCounter(std::initializer_list<std::pair<int, int>> values)
{
    std::array<int, 16> a{};
    for (auto [counter, n] : values)
        a[counter] = n;
    return a;
}

// The numbers value of counter c: line 21 + 4(c - 1), counted from 1.
QByteArray withNumbersLine(const QByteArray& file, int counter, const QByteArray& value)
{
    QList<QByteArray> lines = file.split('\n');
    lines[20 + 4 * (counter - 1)] = '"' + value + "\"\r";
    return lines.join('\n');
}

QByteArray firstLines(const QByteArray& file, int n)
{
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i)
        pos = file.indexOf('\n', pos) + 1;
    return file.left(pos);
}

class CountTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    mEnum e{dir.path()};

    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Both readers on the file; they must agree.
    Counts countBoth(const QString& path)
    {
        Counts fast{}, lines{};
        mEnum::countFile(path, fast, mEnum::Reader::Auto);
        mEnum::countFile(path, lines, mEnum::Reader::Lines);
        EXPECT_EQ(fast, lines) << path.toStdString();
        return fast;
    }
};

TEST_F(CountTest, DayFileCases)
{
    const QByteArray full = makeDayFile(perCounter({{1, 3}, {3, 2}, {15, 999}}));
    const QByteArray blank4(4, ' ');
    QByteArray twoTickets = "1001" "2003" + blank4.repeated(997);
    QByteArray zeroAndShort = "0000" "  12" "0000" + blank4.repeated(996);
    struct Case {
        const char* name;
        QByteArray file;
        Counts expected;
    };
    const Case cases[] = {
        {"whole file", full, countsOf({{1, 3}, {3, 2}, {15, 999}})},
        {"two tickets whatever their states", withNumbersLine(makeDayFile({}), 4, twoTickets), countsOf({{4, 2}})},
        {"0000 does not count, two blanks and 12 does", withNumbersLine(makeDayFile({}), 2, zeroAndShort),
         countsOf({{2, 1}})},
        {"numbers line shorter than 999 slots", withNumbersLine(makeDayFile({}), 5, "1001 2"), countsOf({{5, 2}})},
        {"numbers line longer: slots past 999 are not read",
         withNumbersLine(makeDayFile({}), 6, blank4.repeated(999) + "1001"), countsOf({})},
        {"non-numeric pieces count", withNumbersLine(makeDayFile({}), 7, "ab  \x01\x02\x03\x04" + blank4),
         countsOf({{7, 2}})},
        {"file cut after the lines of counter 5",
         firstLines(makeDayFile(perCounter({{1, 1}, {5, 5}, {6, 6}, {15, 1}})), 19 + 4 * 5),
         countsOf({{1, 1}, {5, 5}})},
        {"file cut inside counter 6's numbers line",
         makeDayFile(perCounter({{5, 5}, {6, 6}})).left(48056 + 5 * 31988 + 8 + 1 + 8), countsOf({{5, 5}, {6, 2}})},
        {"lists of another day count for the date in the name",
         makeDayFile(perCounter({{2, 4}}), QDate(2025, 1, 2)), countsOf({{2, 4}})},
        {"empty file", QByteArray(), countsOf({})},
        {"bare values", QByteArray("1\r\n").repeated(19) + "1\r\n1001,2\r\n", countsOf({{1, 1}})},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = put(QStringLiteral("case%1").arg(++n), c.file);
        EXPECT_EQ(countBoth(path), c.expected) << c.name;
    }
}

// A file of the whole size whose lines do not stand where a whole file has them:
// the fixed-offset reader must notice and give way to the value reader.
TEST_F(CountTest, ShiftedLinesOfTheWholeSizeAreReadValueByValue)
{
    QByteArray file = makeDayFile(perCounter({{1, 10}, {2, 20}}));
    const qsizetype size = file.size();
    // Counter 1's numbers line loses its last slot, its time line gains four bytes.
    file = withNumbersLine(file, 1, file.split('\n')[20].mid(1, 3992));
    QList<QByteArray> lines = file.split('\n');
    lines[22].insert(1, "    ");
    file = lines.join('\n');
    ASSERT_EQ(file.size(), size);
    const QString path = put("shifted", file);
    EXPECT_EQ(countBoth(path), countsOf({{1, 10}, {2, 20}}));

    // A stray quote inside a numbers line ends the value there.
    QByteArray quoted = makeDayFile(perCounter({{3, 8}}));
    const qsizetype at = quoted.indexOf("1005", 48056 + 2 * 31988);
    quoted[at] = '"';
    EXPECT_EQ(countBoth(put("quoted", quoted)), countsOf({{3, 4}}));
}

TEST_F(CountTest, MonthFilesByDateAndAccumulation)
{
    // February: the files of days 29 to 31 are looked for; a file named for 30
    // February counts like any other.
    put("260201num.txt", makeDayFile(perCounter({{1, 1}})));
    put("260228num.txt", makeDayFile(perCounter({{1, 2}})));
    put("260230num.txt", makeDayFile(perCounter({{1, 4}})));
    put("260301num.txt", makeDayFile(perCounter({{1, 8}})));
    put("250201num.txt", makeDayFile(perCounter({{1, 16}})));
    put("260201num.TXT", makeDayFile(perCounter({{1, 32}})));
    e.EnumMonth(2, 2026);
    EXPECT_EQ(e.TableCount[1], 7);
    // Calls add up until the view clears the accumulator.
    e.EnumMonth(3, 2026);
    EXPECT_EQ(e.TableCount[1], 15);
    mEnum::clear(e.TableCount);
    for (int month : {0, 13, -1})
        e.EnumMonth(month, 2026);
    e.EnumMonth(2, -2026);
    EXPECT_EQ(e.TableCount, Counts{});
    // The name takes the year's last two digits.
    e.EnumMonth(2, 1925);
    EXPECT_EQ(e.TableCount[1], 16);
    EXPECT_EQ(e.dayFilePath(2026, 5, 13), QDir(dir.path()).filePath("260513num.txt"));
    EXPECT_TRUE(e.dayFilePath(2026, 5, 32).isEmpty());
    EXPECT_TRUE(e.dayFilePath(2026, 0, 1).isEmpty());
    // A missing file adds nothing.
    e.EnumDay(QDir(dir.path()).filePath("missing"));
    e.EnumDay(dir.path()); // a folder is no day file
    EXPECT_EQ(e.TableCount[1], 16);
}

// 999 tickets a day for 33 days: past the 16-bit limit.
TEST_F(CountTest, CountsAre32Bit)
{
    const QByteArray busy = makeDayFile(perCounter({{9, 999}}));
    for (int d = 1; d <= 31; ++d)
        put(QStringLiteral("2601%1num.txt").arg(d, 2, 10, QLatin1Char('0')), busy);
    put("260201num.txt", busy);
    put("260202num.txt", busy);
    e.EnumMonth(1, 2026);
    e.EnumMonth(2, 2026);
    EXPECT_EQ(e.TableCount[9], 33 * 999);
    Counts big{};
    big[9] = std::numeric_limits<qint32>::max() - 1;
    mEnum::add(big, e.TableCount);
    EXPECT_EQ(big[9], std::numeric_limits<qint32>::max()); // held, never wrapped
}

TEST_F(CountTest, BadFilesNeverCrashNorOverread)
{
    std::mt19937 rng(7);
    const QByteArray whole = makeDayFile(perCounter({{4, 40}}));
    for (int i = 0; i < 200; ++i) {
        QByteArray bytes = i % 2 ? whole.left(rng() % whole.size()) : QByteArray(int(rng() % 20000), '\0');
        for (qsizetype k = 0; k < bytes.size(); k += 1 + rng() % 997)
            bytes[k] = char(rng());
        const QString path = put(QStringLiteral("bad%1").arg(i), bytes);
        Counts c = countBoth(path);
        for (int counter = 1; counter <= 15; ++counter)
            EXPECT_LE(c[counter], 999);
        QFile::remove(path);
    }
    // The whole size, but random bytes.
    QByteArray random(whole.size(), '\0');
    for (char& ch : random)
        ch = char(rng());
    countBoth(put("random", random));
}

// A file larger than any day file is damaged: what its first MiB holds counts, and
// no more of it is read or held. A whole day with 100 MB after it counts as that day;
// a 100 MB first value hides the whole day behind it.
TEST_F(CountTest, HugeFileCountsOnlyWhatTheBoundHolds)
{
    const QByteArray whole = makeDayFile(perCounter({{2, 5}, {15, 7}}));
    const QByteArray chunk(1 << 20, 'x');
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray tail;
        Counts expected;
    };
    const Case cases[] = {
        {"whole day, then 100 MB", whole, {}, countsOf({{2, 5}, {15, 7}})},
        {"100 MB first value, then a whole day", "\"", whole.mid(whole.indexOf('"', 1)), countsOf({})},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir.path()).filePath("huge");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.head);
            for (int i = 0; i < 100; ++i)
                f.write(chunk);
            f.write(c.tail);
        }
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(countBoth(path), c.expected) << c.name;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << c.name; // kB: no file held whole
    }
}

} // namespace
