#pragma once
#include <memory>

class Clock;
class EventPump;
class FileChooser;
class FileWriter;
class MessageBoxes;
class SerialPort;
class SettingsStore;
class Timer;
class WavePlayer;

// Everything the console needs of its machine. The real platform runs on Qt's
// event loop and devices; the simulated one runs on virtual time for tests.
class Platform {
public:
    virtual ~Platform() = default;
    virtual Clock& clock() = 0;
    virtual EventPump& pump() = 0;
    virtual SettingsStore& settings() = 0;
    virtual MessageBoxes& messageBoxes() = 0;
    virtual SerialPort& serialPort() = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    virtual std::unique_ptr<WavePlayer> createWavePlayer() = 0;
    virtual FileChooser& fileChooser() = 0;
    // Writes the day's saves off the interface thread, in the order handed over.
    virtual FileWriter& fileWriter() = 0;
    // Ends the program at once, after the closing steps have saved everything, with
    // the process's exit status.
    virtual void endProgram(int status = 0) = 0;
    // True once endProgram ran (only a simulated platform comes back from it).
    virtual bool hasEnded() const { return false; }
};
