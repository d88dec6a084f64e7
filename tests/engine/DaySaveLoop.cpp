// Saves the two day states of SaveLoopStates.h in turn, for ever, into the folder
// given as its argument; says "ready" once both were written. The kill test stops
// it at random moments.
#include "DayRecords.h"
#include "SaveLoopStates.h"
#include "SimPlatform.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    SimClock clock;
    clock.wallAtZero = SaveLoopNow;
    DayRecords day(clock, QString::fromLocal8Bit(argv[1]));
    // Started as the program starts: the file a killed run left is today's own.
    day.InitDefault();
    day.LoadNum();
    for (long i = 0;; ++i) {
        FillSaveLoopState(day.lists, day.locks, int(i % 2));
        if (!day.SaveNum())
            return 1;
        if (i == 1) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
