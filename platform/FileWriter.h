#pragma once
#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// Replaces whole files in the order they were handed over, off the interface
// thread: a sync can take a second on a busy disk, and the interface thread feeds
// the bus, the window and the timers meanwhile. Each write is Files::writeAtomic's
// (temporary file, sync, rename, sync of the folder).
class FileWriter {
public:
    // Told on the interface thread once the bytes were written (true) or the write
    // failed (false; the old file is whole and stderr said why, once per file until
    // a save of it succeeds).
    using Done = std::function<void(bool written)>;

    virtual ~FileWriter() = default;

    // Hands bytes for path over and returns at once. Bytes of the same path still
    // waiting are replaced, in their place in the order: their done is never told.
    virtual void write(const QString& path, const QByteArray& bytes, Done done) = 0;

    // Waits until everything handed over is written and told, at most timeoutMs.
    // False when the time ran out: *busyPath names the file still being written
    // (its old contents are whole), and the writes behind it are not done.
    virtual bool finish(qint64 timeoutMs, QString* busyPath) = 0;

protected:
    struct Job {
        QString path;
        QByteArray bytes;
        Done done;
    };

    // The files handed over and not yet taken by the writer, in order, one entry a file.
    class Queue {
    public:
        void put(const QString& path, const QByteArray& bytes, Done done);
        std::optional<Job> take();
        bool empty() const { return jobs_.empty(); }
        QString firstPath() const { return jobs_.empty() ? QString() : jobs_.front().path; }

    private:
        std::deque<Job> jobs_;
    };

    // Writes a job's bytes: on the writer's own thread.
    static bool writeNow(const Job& job, QString* whyNot);
    // The outcome on the interface thread: said on stderr as every save, then done.
    static void tell(const Job& job, bool written, const QString& whyNot);
};
