#pragma once
#include <QtGlobal>
#include <functional>
#include <limits>
#include <vector>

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

    // Called after every batch of events inside a wait. The serial receive path
    // registers here: a port whose readyRead slot is still running (a nested wait)
    // does not signal again for bytes that arrive meanwhile.
    void addPoller(std::function<void()> poller) { pollers_.push_back(std::move(poller)); }

protected:
    void runPollers()
    {
        for (std::size_t i = 0; i < pollers_.size(); ++i)
            pollers_[i]();
    }

private:
    std::vector<std::function<void()>> pollers_;
};
