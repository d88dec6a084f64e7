#pragma once
#include "RawPrinterPort.h"

#include <QList>

// A raw printer port for tests: records what each open wrote, and can refuse to
// open or fail a write after a number of bytes.
class SimPrinterPort : public RawPrinterPort {
public:
    bool open() override
    {
        ++opens;
        if (!openable)
            return false;
        open_ = true;
        current.clear();
        return true;
    }
    bool write(const QByteArray& bytes) override
    {
        if (!open_)
            return false;
        if (failAfterBytes >= 0 && current.size() + bytes.size() > failAfterBytes) {
            current += bytes.left(failAfterBytes - current.size());
            return false;
        }
        current += bytes;
        return true;
    }
    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        ++closes;
        jobs.append(current);
    }
    bool isOpen() const override { return open_; }

    bool openable = true;
    qsizetype failAfterBytes = -1; // negative: never
    int opens = 0;
    int closes = 0;
    QByteArray current;     // bytes of the open in progress
    QList<QByteArray> jobs; // bytes of each closed open, in order

private:
    bool open_ = false;
};
