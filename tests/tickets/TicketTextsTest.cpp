// The printed texts, byte for byte, against golden files built from the layouts.
#include "Clock.h"
#include "PrintQueue.h"
#include "RawPrinterPort.h"
#include "SimPrinterPort.h"
#include "TicketTexts.h"
#include "frmPrint.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TEST_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

const QDateTime At = QDateTime(QDate(2014, 5, 13), QTime(9, 5, 7));
const QByteArray Title45 = "CHI NHANH SO 1 - 123 DUONG LE LOI - QUAN NHAT";
const TicketTexts::Titles Plain{"", "   ", "NGAN HANG", ""};
const TicketTexts::Titles Full{Title45, " A ", "Xin c\xb8m \xac n", "Hotline 1900"};

class FixedClock : public Clock {
public:
    qint64 monotonicMs() const override { return 0; }
    QDateTime now() const override { return At; }
};

class NoBus : public BusPrinterLink {
public:
    int KeyAddr() const override { return 255; }
    bool SendTavoCommand(int, const QByteArray&, const QByteArray&) override { return false; }
    void Delay(double) override {}
};

} // namespace

TEST(TicketTexts, LayoutsMatchTheGoldenFiles)
{
    EXPECT_EQ(TicketTexts::Build_Print_Char("2005", Plain, At), fixture("bus_plain.bin"));
    EXPECT_EQ(TicketTexts::Build_Print_Char("1234", Full, At), fixture("bus_full.bin"));
    EXPECT_EQ(TicketTexts::ParallelTicket("2005", Plain, At), fixture("lpt_plain.bin"));
    EXPECT_EQ(TicketTexts::ParallelTicket("1234", Full, At), fixture("lpt_full.bin"));
    EXPECT_EQ(TicketTexts::Print_OutTime(At), fixture("outtime.bin"));
}

TEST(TicketTexts, BusTicketLengthsAreThoseOfTheTimings)
{
    // 41 pieces without header 2 and footer 2, 51 and a rest of 4 with both.
    EXPECT_EQ(TicketTexts::Build_Print_Char("2005", {"", "", "", ""}, At).size(), 328);
    EXPECT_EQ(TicketTexts::Build_Print_Char("2005", {"", "x", "", "y"}, At).size(), 412);
}

TEST(TicketTexts, AlignStrCentresWithTheHalfToTheEvenSide)
{
    struct Case {
        int length;
        int left;
    };
    // Half columns go to the even count on the left; a text over 38 stands bare.
    const Case cases[] = {{0, 19}, {1, 18}, {3, 18}, {5, 16}, {7, 16}, {38, 0}, {45, 0}};
    for (const Case& c : cases) {
        const QByteArray text(c.length, 'x');
        const QByteArray out = TicketTexts::AlignStr(text);
        EXPECT_EQ(out.size(), std::max(40, c.length + 2)) << c.length;
        EXPECT_EQ(out, '|' + QByteArray(c.left, ' ') + text + QByteArray(std::max(0, 38 - c.length - c.left), ' ') + '|')
            << c.length;
    }
    // Blanks at the ends of the text count as characters.
    EXPECT_EQ(TicketTexts::AlignStr(" A "), '|' + QByteArray(18, ' ') + " A " + QByteArray(17, ' ') + '|');
}

TEST(PrintChar, WritesTheParallelTicketAndClosesThePort)
{
    FixedClock clock;
    SimPrinterPort port;
    NoBus bus;
    frmPrint print(clock, port, bus);
    EXPECT_TRUE(print.Print_Char("2005", "", "   ", "NGAN HANG", ""));
    ASSERT_EQ(port.jobs.size(), 1);
    EXPECT_EQ(port.jobs[0], fixture("lpt_plain.bin"));
    EXPECT_FALSE(port.isOpen());
}

TEST(PrintChar, AFailingPortReportsFalseAndIsNotLeftOpen)
{
    FixedClock clock;
    NoBus bus;
    {
        SimPrinterPort port;
        port.openable = false;
        frmPrint print(clock, port, bus);
        EXPECT_FALSE(print.Print_Char("2005", "", "", "", ""));
        EXPECT_EQ(port.closes, 0);
    }
    {
        SimPrinterPort port;
        port.failAfterBytes = 100; // the printer stops taking bytes in the middle
        frmPrint print(clock, port, bus);
        EXPECT_FALSE(print.Print_Char("2005", "", "", "", ""));
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.closes, 1);
    }
}
