#pragma once
#include <QDateTime>
#include <QtGlobal>

// Two clocks: a monotonic one for waits (a wait across midnight keeps its length)
// and the wall clock for stamps, midnight, service hours and file names.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime now() const = 0;
};
