#include "RawPrinterPort.h"
#include "SimPlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FilePrinterPort, LptIsASettingDefaultingToTheFirstParallelPort)
{
    SimSettingsStore settings;
    FilePrinterPort port(settings);
    EXPECT_EQ(port.devicePath(), "/dev/lp0");
    settings.setValue("PORTS", "LPT1", "/tmp/tickets.prn");
    EXPECT_EQ(port.devicePath(), "/tmp/tickets.prn");
}

TEST(FilePrinterPort, APlainFileTakesEveryTicketInTurn)
{
    QTemporaryDir dir;
    SimSettingsStore settings;
    settings.setValue("PORTS", "LPT1", dir.filePath("tickets.prn"));
    FilePrinterPort port(settings);
    for (const QByteArray& ticket : {QByteArray("first\x1b\x00", 7), QByteArray("second")}) {
        ASSERT_TRUE(port.open());
        EXPECT_TRUE(port.write(ticket));
        port.close();
        EXPECT_FALSE(port.isOpen());
    }
    QFile f(dir.filePath("tickets.prn"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first\x1b\x00second", 13));
}

TEST(FilePrinterPort, APathThatCannotBeOpenedFailsWithoutCreatingDevices)
{
    QTemporaryDir dir;
    SimSettingsStore settings;
    FilePrinterPort port(settings);
    for (const QString& path : {dir.filePath("no/such/folder/lp"), QStringLiteral("/dev/ostrel-no-such-printer"),
                                QString()}) {
        settings.setValue("PORTS", "LPT1", path);
        EXPECT_FALSE(port.open()) << qPrintable(path);
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.write("x"));
    }
    EXPECT_FALSE(QFile::exists("/dev/ostrel-no-such-printer"));
}
