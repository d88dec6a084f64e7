#include "QtFileWriter.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

struct QtFileWriter::Shared {
    struct Outcome {
        Job job;
        bool written;
        QString whyNot;
    };

    std::mutex mutex;
    std::condition_variable work; // a job was handed over, or the writer ends
    std::condition_variable idle; // a job was written
    Queue queue;
    QString busy; // the file being written now
    std::deque<Outcome> outcomes;
    bool ending = false;
    // Null once the writer is gone: nobody is told any more.
    QObject* receiver = nullptr;
    std::function<void()> tellOutcomes;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return ending || !queue.empty(); });
            std::optional<Job> job = queue.take();
            if (!job)
                return; // ending, and nothing is left to write
            busy = job->path;
            lock.unlock();
            QString whyNot;
            const bool written = writeNow(*job, &whyNot);
            lock.lock();
            busy.clear();
            outcomes.push_back(Outcome{std::move(*job), written, whyNot});
            idle.notify_all();
            if (receiver)
                QMetaObject::invokeMethod(receiver, tellOutcomes, Qt::QueuedConnection);
        }
    }
};

QtFileWriter::QtFileWriter() : shared_(std::make_shared<Shared>())
{
    shared_->receiver = &receiver_;
    shared_->tellOutcomes = [this] { tellOutcomes(); };
}

QtFileWriter::~QtFileWriter()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ending = true;
        shared_->receiver = nullptr;
    }
    shared_->work.notify_all();
    if (!thread_.joinable())
        return;
    // A thread held by a hung disk is left to the end of the process.
    if (gaveUp_)
        thread_.detach();
    else
        thread_.join();
}

void QtFileWriter::write(const QString& path, const QByteArray& bytes, Done done)
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.put(path, bytes, std::move(done));
    }
    if (!thread_.joinable()) {
        thread_ = std::thread([shared = shared_] { shared->run(); });
        // Named, so that a trace of the process tells its syncs from the others.
        ::pthread_setname_np(thread_.native_handle(), "file-writer");
    }
    shared_->work.notify_one();
}

bool QtFileWriter::finish(qint64 timeoutMs, QString* busyPath)
{
    bool done = false;
    {
        std::unique_lock lock(shared_->mutex);
        done = shared_->idle.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(timeoutMs, 0)),
                                      [this] { return shared_->queue.empty() && shared_->busy.isEmpty(); });
        if (!done)
            *busyPath = shared_->busy.isEmpty() ? shared_->queue.firstPath() : shared_->busy;
        gaveUp_ = !done;
    }
    tellOutcomes();
    return done;
}

void QtFileWriter::tellOutcomes()
{
    std::deque<Shared::Outcome> ready;
    {
        std::lock_guard lock(shared_->mutex);
        ready.swap(shared_->outcomes);
    }
    for (const Shared::Outcome& o : ready)
        tell(o.job, o.written, o.whyNot);
}
