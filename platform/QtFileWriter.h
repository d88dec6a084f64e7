#pragma once
#include "FileWriter.h"

#include <QObject>

#include <memory>
#include <thread>

// The writer on a thread of its own: the interface thread hands the bytes over and
// goes on; each outcome comes back to it as a queued event.
class QtFileWriter : public FileWriter {
public:
    QtFileWriter();
    // Waits for what is still handed over, unless an earlier finish gave up on it.
    ~QtFileWriter() override;

    void write(const QString& path, const QByteArray& bytes, Done done) override;
    bool finish(qint64 timeoutMs, QString* busyPath) override;
    // The last finish gave up: the thread is still held by the disk.
    bool gaveUp() const { return gaveUp_; }

private:
    struct Shared;
    // The outcomes that reached the interface thread, told in order.
    void tellOutcomes();

    // Shared with the thread, which may outlive this writer when its disk hangs.
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    // Lives on the interface thread: the outcomes are posted to it.
    QObject receiver_;
    bool gaveUp_ = false;
};
