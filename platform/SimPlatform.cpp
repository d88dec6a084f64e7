#include "SimPlatform.h"

#include <QCoreApplication>

namespace {

class SimTimer : public Timer {
public:
    explicit SimTimer(SimPlatform& sim) : sim_(sim), alive_(std::make_shared<bool>(true)) {}
    ~SimTimer() override { *alive_ = false; }

    void start(int intervalMs) override
    {
        interval_ = intervalMs;
        active_ = intervalMs > 0;
        ++generation_;
        if (active_)
            arm();
    }
    void stop() override
    {
        active_ = false;
        ++generation_;
    }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_; }

private:
    void arm()
    {
        const quint64 gen = generation_;
        auto alive = alive_;
        sim_.scheduleIn(interval_, [this, gen, alive] {
            if (!*alive || gen != generation_ || !active_)
                return;
            arm();
            if (onTimeout)
                onTimeout();
        });
    }

    SimPlatform& sim_;
    std::shared_ptr<bool> alive_;
    int interval_ = 0;
    bool active_ = false;
    quint64 generation_ = 0;
};

} // namespace

void SimEventPump::waitUntil(const std::function<qint64()>& deadline, const std::function<bool()>& done)
{
    for (;;) {
        if (sim_.hasEnded())
            return;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (done())
            return;
        const qint64 end = deadline();
        if (sim_.nowMs() >= end)
            return;
        if (sim_.runNextDue(end))
            continue;
        if (end == Forever) {
            stalled = true;
            return;
        }
        sim_.simClock().nowMs = end;
    }
}

bool SimSerialPort::open()
{
    if (!openable)
        return false;
    open_ = true;
    return true;
}

bool SimSerialPort::write(const QByteArray& bytes)
{
    if (!open_)
        return false;
    written += bytes;
    for (char c : bytes) {
        if (onByteWritten)
            onByteWritten(c);
    }
    return true;
}

int SimSerialPort::readChar()
{
    if (!open_ || rx_.isEmpty())
        return -1;
    const int c = static_cast<unsigned char>(rx_.at(0));
    rx_.remove(0, 1);
    return c;
}

void SimSerialPort::deliver(const QByteArray& bytes)
{
    if (!open_)
        return;
    rx_ += bytes;
    // As on the real port, the drain runs wherever the bytes arrive, nested too.
    if (onReadyRead)
        onReadyRead();
}

void SimSerialPort::deliverIn(qint64 ms, const QByteArray& bytes)
{
    sim_.scheduleIn(ms, [this, bytes] { deliver(bytes); });
}

std::unique_ptr<Timer> SimPlatform::createTimer()
{
    return std::make_unique<SimTimer>(*this);
}

void SimPlatform::schedule(qint64 atMs, std::function<void()> fn)
{
    events_.emplace(std::make_pair(qMax(atMs, clock_.nowMs), seq_++), std::move(fn));
}

bool SimPlatform::runNextDue(qint64 limitMs)
{
    if (events_.empty())
        return false;
    auto it = events_.begin();
    if (it->first.first > limitMs)
        return false;
    auto fn = std::move(it->second);
    clock_.nowMs = qMax(clock_.nowMs, it->first.first);
    events_.erase(it);
    fn();
    return true;
}

void SimPlatform::advance(qint64 ms)
{
    const qint64 end = clock_.nowMs + ms;
    pump_.waitUntil([end] { return end; }, [] { return false; });
}
