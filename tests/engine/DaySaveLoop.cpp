// Saves the two day states of SaveLoopStates.h in turn, for ever, into the folder
// given as its argument; says "ready" once both were written. The kill test stops
// it at random moments. The saves go through the console's own writer thread.
#include "DayRecords.h"
#include "QtFileWriter.h"
#include "SaveLoopStates.h"
#include "SimPlatform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication app(argc, argv);
    SimClock clock;
    clock.wallAtZero = SaveLoopNow;
    QtFileWriter writer;
    DayRecords day(clock, writer, QString::fromLocal8Bit(argv[1]));
    // Started as the program starts: the file a killed run left is today's own.
    day.InitDefault();
    day.LoadNum();
    for (long i = 0;; ++i) {
        FillSaveLoopState(day.lists, day.locks, int(i % 2));
        day.SaveNum();
        if (!day.finishSaves(10000))
            return 1;
        QCoreApplication::processEvents(); // the writer's outcomes, told already
        if (i == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
