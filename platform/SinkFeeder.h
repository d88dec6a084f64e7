#pragma once
#include "EndlessSource.h"

#include <map>
#include <memory>
#include <utility>

class QAudioDevice;
class QAudioSink;
class SoundMix;

// The sink's side of the sound stream, on the audio thread: the QAudioSink and the
// device it pulls from the mix. What happens to the sink (opened, lost, given up) is
// told to the stream as events; nothing here ever waits for the interface thread
// except the brief follow at the end of a sound (see SoundMix::pull).
class SinkFeeder : public EndlessSource {
public:
    explicit SinkFeeder(std::shared_ptr<SoundMix> mix);

    void openSink(const QAudioDevice& device);
    // Gives the sink up (a stall); the stream hears when it is gone.
    void dropSink();
    // The stream is closing: the sink goes now, and no other is opened. Whatever the
    // sink's destructor runs of our events finds no sink.
    void closeDown();
    // Drops what the sink holds ahead of the loudspeaker, so the stopped sound falls
    // silent now (see prepareDrop for what else that touches).
    void flushSink(int stopped);
    // Whether what the sink holds may be dropped for a stop, given how many frames of
    // it were played: not when none of the stopped sound is left in it, nor when a
    // sound other than the stopped one was heard in part
    // (dropping would cut a hole in it; the stopped one's last moments then play out
    // beside it), nor when one ended unheard. When it may, the sounds in it that
    // nobody heard yet are set back to their first sample, so they play whole after
    // the drop, whenever the audio thread mixed them.
    bool prepareDrop(int stopped, qint64 playedFrames);

protected:
    qint64 readData(char* data, qint64 maxlen) override;

private:
    bool startSink();
    // Lets the sink go. Qt's sink runs the event loop inside its destructor, so it is
    // stopped here (it takes nothing more from us) and deleted later from the loop,
    // never from inside one of our own events, which that loop could run again.
    void discardSink();
    void stateChanged();
    void lose(const QString& reason);

    std::shared_ptr<SoundMix> mix_;
    QAudioSink* sink_ = nullptr;
    qint64 fedFrames_ = 0; // since the sink last started
    // Each sound's first and last frame handed to the sink, counted as fedFrames_.
    std::map<int, std::pair<qint64, qint64>> fedSpans_;
    bool follow_ = false;
    bool restarting_ = false;
    bool closing_ = false;
};
