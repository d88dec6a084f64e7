#pragma once
#include <functional>

// A repeating timer in the style of the console's window timers: start with an
// interval, stop sets it idle. Ticks arrive only while some wait processes events.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

    std::function<void()> onTimeout;
};
