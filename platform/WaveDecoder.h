#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

// The one sample format every sound is played in: 16-bit stereo at 44.1 kHz,
// interleaved, so any number of sounds mix by adding samples.
namespace StreamFormat {
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int FrameBytes = Channels * 2;
} // namespace StreamFormat

// A wave file decoded into the stream format.
struct DecodedWave {
    std::vector<qint16> samples; // interleaved left, right

    qint64 frames() const { return qint64(samples.size()) / StreamFormat::Channels; }
    qint64 bytes() const { return qint64(samples.size()) * qint64(sizeof(qint16)); }
    // Length in milliseconds, rounded up so a paced end never comes early.
    qint64 durationMs() const { return (frames() * 1000 + StreamFormat::Rate - 1) / StreamFormat::Rate; }
};

// Our own RIFF reader: PCM 8, 16, 24 and 32 bit and IEEE float 32/64 bit, mono or
// stereo, any rate from 1 kHz to 384 kHz, resampled to the stream rate. Sizes in
// the header are checked against the bytes really there, so a lying header plays
// what the file holds and never reads past it.
namespace WaveDecoder {

// A file larger than this is refused unread: reading it would stall the console.
constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
// A sound longer than this is refused before any sample is converted.
constexpr qint64 MaxDurationMs = 3 * 60 * 1000;

// Decodes the bytes of a wave file. False, with the reason in *why, when they hold
// no playable sound; a header with no samples decodes to an empty sound.
bool decode(const QByteArray& bytes, DecodedWave* out, QString* why = nullptr);

} // namespace WaveDecoder
