#pragma once
#include <QtGlobal>
#include <functional>
#include <limits>

// Every wait of the console processes events until it may end. Handlers run nested
// inside a wait and may move shared deadlines, so both the deadline and the
// condition are read again after each batch of events.
class EventPump {
public:
    static constexpr qint64 Forever = std::numeric_limits<qint64>::max();

    virtual ~EventPump() = default;

    // Processes events until done() holds or the monotonic clock reaches deadline().
    virtual void waitUntil(const std::function<qint64()>& deadline,
                           const std::function<bool()>& done) = 0;
};
