#pragma once
#include <QString>
#include <functional>

// A player of wave files by path, in the way the console's media players are
// driven: set a file, start it, stop or close it, ask its mode, and hear when a
// file has played to its end. play() returns at once; the end arrives later as
// an event. A stop or a new file gives no end notification; a file that cannot
// be played gives no end either, only the failure notification.
class WavePlayer {
public:
    enum class Mode { NotOpen, Stopped, Playing, Paused };

    virtual ~WavePlayer() = default;
    // Sets the file to play; what played before stops. False when the file
    // cannot be opened (the player is then not open).
    virtual bool open(const QString& path) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual Mode mode() const = 0;
    virtual QString fileName() const = 0;
    // Loudness 0 to 100 for this and every later file; players start at 100.
    // A player without a volume control ignores it.
    virtual void setVolume(int percent) { (void)percent; }
    // A file that is likely to be opened soon: a player that is slow to load a
    // file may load it ahead. Only a hint; open() works the same without it.
    virtual void prepare(const QString& path) { (void)path; }

    // The open file played to its end.
    std::function<void()> onEnded;
    // The open file could not be played (reported later, as an event, never
    // from inside open() or play()).
    std::function<void()> onFailed;
};
