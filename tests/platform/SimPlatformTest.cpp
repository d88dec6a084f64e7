#include "SimPlatform.h"

#include <gtest/gtest.h>

TEST(SimPlatform, TimersTickAtVirtualInstantsInsideWaits)
{
    SimPlatform sim;
    auto t = sim.createTimer();
    std::vector<qint64> ticks;
    t->onTimeout = [&] { ticks.push_back(sim.nowMs()); };
    t->start(2000);
    sim.advance(7000);
    EXPECT_EQ(ticks, (std::vector<qint64>{2000, 4000, 6000}));
    EXPECT_EQ(sim.nowMs(), 7000);
    t->stop();
    sim.advance(5000);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(SimPlatform, WaitEndsOnConditionOrMovedDeadline)
{
    SimPlatform sim;
    bool flag = false;
    qint64 deadline = 250;
    sim.schedule(100, [&] { deadline = 400; });
    sim.schedule(300, [&] { flag = true; });
    sim.pump().waitUntil([&] { return deadline; }, [&] { return flag; });
    EXPECT_EQ(sim.nowMs(), 300);
    EXPECT_TRUE(flag);
}
