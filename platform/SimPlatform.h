#pragma once
#include "Clock.h"
#include "EventPump.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "SerialPort.h"
#include "SettingsStore.h"
#include "SimFileChooser.h"
#include "SimFileWriter.h"
#include "SimWavePlayer.h"
#include "Timer.h"

#include <QMap>
#include <QStringList>

#include <map>
#include <memory>

// A platform on virtual time for tests: waits jump to the next scheduled event,
// so a 50-second rule runs in microseconds and the same way every time.
class SimPlatform;

class SimClock : public Clock {
public:
    qint64 monotonicMs() const override { return nowMs; }
    QDateTime now() const override { return wallAtZero.addMSecs(nowMs); }

    qint64 nowMs = 0;
    QDateTime wallAtZero = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
};

class SimEventPump : public EventPump {
public:
    explicit SimEventPump(SimPlatform& sim) : sim_(sim) {}
    void waitUntil(const std::function<qint64()>& deadline, const std::function<bool()>& done) override;
    // Set when a wait could never end (no deadline and nothing scheduled).
    bool stalled = false;

private:
    SimPlatform& sim_;
};

class SimSerialPort : public SerialPort {
public:
    explicit SimSerialPort(SimPlatform& sim) : sim_(sim) {}
    void setDevicePath(const QString& path) override { devicePath = path; }
    bool setBaudRate(int b) override { baud = b; return true; }
    bool open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool setDtr(bool) override { return false; } // as on a pseudo-terminal
    bool setRts(bool) override { return false; }
    void clearInput() override { rx_.clear(); }
    void clearOutput() override {}
    bool write(const QByteArray& bytes) override;
    qint64 bytesAvailable() const override { return open_ ? rx_.size() : 0; }
    int readChar() override;

    // The device side: bytes arrive at the console now.
    void deliver(const QByteArray& bytes);
    // The device side: bytes arrive after a delay of virtual time.
    void deliverIn(qint64 ms, const QByteArray& bytes);
    // The device disappears: the port closes as the real one does on its error.
    void vanish()
    {
        const bool wasOpen = open_;
        open_ = false;
        rx_.clear();
        if (wasOpen && onClosedByError)
            onClosedByError();
    }

    QString devicePath;
    int baud = 0;
    bool openable = true;
    QByteArray written;                          // everything sent, in order
    std::function<void(char)> onByteWritten;     // the simulated bus listens here

private:
    SimPlatform& sim_;
    bool open_ = false;
    QByteArray rx_;
};

class SimSettingsStore : public SettingsStore {
public:
    QString value(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        return values.value(section + QLatin1Char('/') + key, defaultValue);
    }
    void setValue(const QString& section, const QString& key, const QString& value) override
    {
        values[section + QLatin1Char('/') + key] = value;
    }
    void sync() override {}
    QMap<QString, QString> values;
};

class SimMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, const QString& title, Icon, Kind kind = Kind::Notice) override
    {
        kinds << kind;
        shown << (title + QLatin1Char('|') + text);
        if (whileOpen)
            whileOpen(); // a test may keep the box "open" by waiting here
    }
    QStringList shown;
    QList<Kind> kinds;
    std::function<void()> whileOpen;
};

class SimPlatform : public Platform {
public:
    SimPlatform() : pump_(*this), serial_(*this) {}
    Clock& clock() override { return clock_; }
    EventPump& pump() override { return pump_; }
    SettingsStore& settings() override { return settings_; }
    MessageBoxes& messageBoxes() override { return boxes_; }
    SerialPort& serialPort() override { return serial_; }
    std::unique_ptr<Timer> createTimer() override;
    std::unique_ptr<WavePlayer> createWavePlayer() override { return std::make_unique<SimWavePlayer>(audio_); }
    FileChooser& fileChooser() override { return chooser_; }
    FileWriter& fileWriter() override { return writer_; }
    void endProgram(int status = 0) override
    {
        ended_ = true;
        exitStatus = status;
    }
    bool hasEnded() const override { return ended_; }

    // The status endProgram was given.
    int exitStatus = -1;

    SimClock& simClock() { return clock_; }
    SimEventPump& simPump() { return pump_; }
    SimSerialPort& simSerial() { return serial_; }
    SimSettingsStore& simSettings() { return settings_; }
    SimMessageBoxes& simBoxes() { return boxes_; }
    SimAudio& simAudio() { return audio_; }
    SimFileChooser& simChooser() { return chooser_; }
    SimFileWriter& simWriter() { return writer_; }

    qint64 nowMs() const { return clock_.nowMs; }
    // Runs fn at a virtual instant (inside whatever wait reaches it).
    void schedule(qint64 atMs, std::function<void()> fn);
    void scheduleIn(qint64 ms, std::function<void()> fn) { schedule(clock_.nowMs + ms, std::move(fn)); }
    // Processes events for ms of virtual time, as the idle event loop would.
    void advance(qint64 ms);
    // Runs the earliest scheduled event at or before limit; false when none.
    bool runNextDue(qint64 limitMs);

private:
    SimClock clock_;
    SimEventPump pump_;
    SimSettingsStore settings_;
    SimMessageBoxes boxes_;
    SimSerialPort serial_;
    SimAudio audio_;
    SimFileChooser chooser_;
    SimFileWriter writer_;
    bool ended_ = false;
    std::multimap<std::pair<qint64, quint64>, std::function<void()>> events_;
    quint64 seq_ = 0;
};
