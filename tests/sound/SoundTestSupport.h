#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include "WavePlayer.h"

#include <QElapsedTimer>

#include <cmath>
#include <memory>
#include <vector>

namespace soundtest {

// A mono 8 kHz 16-bit wave file of ms milliseconds: a quiet tone, or silence.
inline bool writeWave(const QString& path, int ms, bool tone = false)
{
    const quint32 samples = 8000u * quint32(ms) / 1000u;
    QByteArray w;
    auto u32 = [&w](quint32 v) { for (int i = 0; i < 4; ++i) w += char((v >> (8 * i)) & 0xff); };
    auto u16 = [&w](quint16 v) { w += char(v & 0xff); w += char(v >> 8); };
    w += "RIFF"; u32(36 + samples * 2); w += "WAVE";
    w += "fmt "; u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    w += "data"; u32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        u16(tone ? quint16(qint16(2000 * std::sin(2 * M_PI * 440 * i / 8000.0))) : 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(w) == w.size();
}

// Wraps a player and notes when each file was started and when it ended or failed,
// in milliseconds on one monotonic clock.
class TimedWavePlayer : public WavePlayer {
public:
    struct Event {
        QString file;
        qint64 ms;
    };

    explicit TimedWavePlayer(std::unique_ptr<WavePlayer> inner) : inner_(std::move(inner))
    {
        clock_.start();
        inner_->onEnded = [this] {
            ends.push_back({inner_->fileName(), clock_.elapsed()});
            if (onEnded)
                onEnded();
        };
        inner_->onFailed = [this] {
            failures.push_back({inner_->fileName(), clock_.elapsed()});
            if (onFailed)
                onFailed();
        };
    }
    bool open(const QString& path) override { return inner_->open(path); }
    void play() override
    {
        starts.push_back({inner_->fileName(), clock_.elapsed()});
        inner_->play();
    }
    void stop() override { inner_->stop(); }
    void close() override { inner_->close(); }
    Mode mode() const override { return inner_->mode(); }
    QString fileName() const override { return inner_->fileName(); }
    void setVolume(int percent) override { inner_->setVolume(percent); }
    void prepare(const QString& path) override { inner_->prepare(path); }

    std::vector<Event> starts;
    std::vector<Event> ends;
    std::vector<Event> failures;

private:
    std::unique_ptr<WavePlayer> inner_;
    QElapsedTimer clock_;
};

} // namespace soundtest
