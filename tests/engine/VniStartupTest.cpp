#include "Console.h"
#include "SimBus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(VniTableAtStartup, AMissingTableIsCreatedAndStartUpGoesOnSilently)
{
    SimPlatform sim;
    QTemporaryDir data;
    Console console(sim, data.path());
    sim.schedule(6000, [&] { console.cmdExit_Click(); });
    console.Main();
    EXPECT_TRUE(QFile::exists(data.filePath("VNICode.mdx")));
    EXPECT_TRUE(sim.simBoxes().shown.isEmpty());
}

TEST(VniTableAtStartup, ATableThatCannotBeReadEndsTheProgramBeforeAnythingElse)
{
    QByteArray lines;
    for (int i = 0; i < 229; ++i)
        lines += "x\r\n";
    SimPlatform sim;
    SimBus bus(sim);
    QTemporaryDir data;
    write(data.filePath("VNICode.mdx"), lines);
    Console console(sim, data.path());
    bool shown = false;
    console.showWindow = [&] { shown = true; };
    console.Main();
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"Vizu vero ra|Can't load VNI code table!"});
    EXPECT_EQ(sim.simBoxes().kinds, QList<MessageBoxes::Kind>{MessageBoxes::Kind::Fatal}) << "ends the program";
    EXPECT_TRUE(sim.hasEnded());
    EXPECT_FALSE(shown) << "the window is never shown";
    EXPECT_FALSE(sim.simSerial().isOpen());
    EXPECT_TRUE(bus.sent.isEmpty());
    // Without the closing steps: no day file, no settings files, no start-up settings.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files), QStringList{"VNICode.mdx"});
    EXPECT_FALSE(sim.simSettings().values.contains("STARTUP/COMPORT"));
}

TEST(VniTableAtStartup, AShutDownWhileTheMessageIsOpenSavesNothing)
{
    SimPlatform sim;
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkdir("VNICode.mdx")); // cannot be read
    Console console(sim, data.path());
    sim.simBoxes().whileOpen = [&] { console.Form_QueryUnload(); };
    console.Main();
    EXPECT_TRUE(sim.hasEnded());
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::Files).isEmpty()) << "no empty day over today's file";
    EXPECT_FALSE(sim.simSettings().values.contains("STARTUP/COMPORT"));
}
