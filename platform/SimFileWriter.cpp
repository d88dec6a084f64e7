#include "SimFileWriter.h"

void SimFileWriter::write(const QString& path, const QByteArray& bytes, Done done)
{
    queue_.put(path, bytes, std::move(done));
    writeWaiting();
}

bool SimFileWriter::finish(qint64, QString* busyPath)
{
    writeWaiting();
    if (queue_.empty())
        return true;
    *busyPath = queue_.firstPath();
    return false;
}

void SimFileWriter::release()
{
    hung_ = false;
    writeWaiting();
}

void SimFileWriter::writeWaiting()
{
    // A done that hands over more only queues it: this loop writes it next.
    if (writing_ || hung_)
        return;
    writing_ = true;
    while (!hung_ && !queue_.empty()) {
        std::optional<Job> job = queue_.take();
        QString whyNot;
        const bool written = writeNow(*job, &whyNot);
        tell(*job, written, whyNot);
    }
    writing_ = false;
}
