#pragma once
#include "Clock.h"
#include "EventPump.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "QtFileChooser.h"
#include "QtFileWriter.h"
#include "QtWavePlayer.h"
#include "SerialPort.h"
#include "SettingsStore.h"
#include "Timer.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSettings>
#include <QTimer>

class QtClock : public Clock {
public:
    QtClock() { started_.start(); }
    qint64 monotonicMs() const override { return started_.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer started_;
};

// Blocks in Qt's event loop until the next event or the deadline: it never spins.
class QtEventPump : public EventPump {
public:
    explicit QtEventPump(const Clock& clock) : clock_(clock) {}
    void waitUntil(const std::function<qint64()>& deadline, const std::function<bool()>& done) override;

private:
    const Clock& clock_;
};

class QtTimer : public Timer {
public:
    QtTimer();
    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

class QtSettingsStore : public SettingsStore {
public:
    QtSettingsStore() : settings_(QStringLiteral("ostrel"), QStringLiteral("ostrel")) {}
    QString value(const QString& section, const QString& key, const QString& defaultValue) const override;
    void setValue(const QString& section, const QString& key, const QString& value) override;
    // Writes the settings file; a failed write is said on stderr like every save.
    void sync() override;
    QString fileName() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

class QtMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, const QString& title, Icon icon, Kind kind = Kind::Notice) override;
    // A box that ends the program was shown: the program's exit is a failure.
    bool fatalShown() const { return fatalShown_; }

private:
    bool fatalShown_ = false;
};

class QtSerialPort : public SerialPort {
public:
    QtSerialPort();
    void setDevicePath(const QString& path) override
    {
        path_ = path;
        port_.setPortName(path);
    }
    bool setBaudRate(int baud) override { return port_.setBaudRate(baud); }
    bool open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool setDtr(bool on) override { return port_.isOpen() && port_.setDataTerminalReady(on); }
    bool setRts(bool on) override { return port_.isOpen() && port_.setRequestToSend(on); }
    void clearInput() override;
    void clearOutput() override;
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override { return port_.isOpen() ? port_.bytesAvailable() : 0; }
    int readChar() override;

private:
    // Lets what was written leave: Qt's buffer, then the driver's, within the bound.
    void drain();
    qint64 driverPending() const;

    QSerialPort port_;
    bool drainScheduled_ = false;
    QString path_; // as configured: Qt's port name drops "/dev/"
    QString lastOpenFailure_;
};

class QtPlatform : public Platform {
public:
    QtPlatform() : pump_(clock_) {}
    Clock& clock() override { return clock_; }
    EventPump& pump() override { return pump_; }
    SettingsStore& settings() override { return settings_; }
    MessageBoxes& messageBoxes() override { return boxes_; }
    SerialPort& serialPort() override { return serial_; }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
    std::unique_ptr<WavePlayer> createWavePlayer() override { return std::make_unique<QtWavePlayer>(); }
    FileChooser& fileChooser() override { return chooser_; }
    FileWriter& fileWriter() override { return writer_; }
    void endProgram(int status = 0) override;

private:
    QtClock clock_;
    QtEventPump pump_;
    QtSettingsStore settings_;
    QtMessageBoxes boxes_;
    QtSerialPort serial_;
    QtFileChooser chooser_;
    QtFileWriter writer_;
};

// Runs handler from the event loop on SIGTERM or SIGINT, so a system shut-down
// runs the closing steps like a click on Exit.
void installTerminationHandler(std::function<void()> handler);
