#pragma once
#include <QByteArray>
#include <QString>

class SettingsStore;

// The PC's raw printer port ("LPT1"): opened, written and closed for each ticket,
// so nothing stays open between tickets or after a failure.
class RawPrinterPort {
public:
    virtual ~RawPrinterPort() = default;
    virtual bool open() = 0;
    // Writes every byte; false when the port took less (it is then still open).
    virtual bool write(const QByteArray& bytes) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// "LPT1" as a device path from the per-user settings, section "PORTS", key "LPT1",
// default /dev/lp0. A plain file works as well: tickets are appended to it (and it
// is created when missing, except under /dev). A printer that stops taking bytes
// fails the write after a few seconds instead of hanging the console.
class FilePrinterPort : public RawPrinterPort {
public:
    static constexpr int WriteTimeoutMs = 5000;

    explicit FilePrinterPort(const SettingsStore& settings) : settings_(settings) {}
    ~FilePrinterPort() override { close(); }

    bool open() override;
    bool write(const QByteArray& bytes) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }

    QString devicePath() const;

private:
    const SettingsStore& settings_;
    int fd_ = -1;
};
