#pragma once
#include <QIODevice>

// A device that is only read and never ends: silence follows the last sound.
class EndlessSource : public QIODevice {
public:
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
};
