#pragma once
#include "FileWriter.h"

// The writer of the simulated platform: it writes at once, inside write(), and
// tells the outcome there, so that tests on virtual time find a save on disk the
// moment it is handed over. A test may hang its disk.
class SimFileWriter : public FileWriter {
public:
    void write(const QString& path, const QByteArray& bytes, Done done) override;
    // With a hung disk: false at once (as after the wait ran out), naming the
    // first file that waits.
    bool finish(qint64 timeoutMs, QString* busyPath) override;

    // A disk that hangs: what is handed over waits (in the writer's order) until
    // release().
    void hang() { hung_ = true; }
    void release();

private:
    void writeWaiting();

    Queue queue_;
    bool hung_ = false;
    bool writing_ = false;
};
