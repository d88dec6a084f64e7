// Ends the console the way its Exit does, on the real platform: the day file goes
// through the writer thread and the program ends through the platform's own exit.
// Arguments: the data folder, and how long (ms) the day file's sync takes at exit
// (a busy disk, or one that hangs).
//
// Before the exit it prints three lines on stdout, base64: the day file's path, the
// bytes it holds (a day with no ticket) and the bytes the exit saves (one ticket).
#include "Console.h"
#include "DayFile.h"
#include "Files.h"
#include "QtPlatform.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {
void say(const QByteArray& bytes)
{
    std::printf("%s\n", bytes.toBase64().constData());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const int syncMs = QByteArray(argv[2]).toInt();

    QtPlatform platform;
    Console console(platform, dataDir);
    console.day.InitDefault();
    console.day.LoadNum();
    console.day.SaveNum();
    if (!console.day.finishSaves(10000))
        return 3;
    const QString path = console.day.dayFilePath(console.day.day());
    QByteArray old;
    if (Files::read(path, &old) != Files::ReadResult::Ok)
        return 3;
    console.day.lists.AddTicketToKey(1, "1001");
    say(QFile::encodeName(path));
    say(old);
    say(DayFile::encode(console.day.lists, console.day.locks, console.day.day()));
    std::fflush(stdout);

    Files::delaySyncsForTesting(syncMs, path);
    console.cmdExit_Click();
    return 4; // the exit never comes back
}
