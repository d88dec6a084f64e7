#include "WaveDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

quint16 u16(const char* p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 u32(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

enum class Encoding { Pcm, Float };

struct Format {
    Encoding encoding = Encoding::Pcm;
    int channels = 0;
    qint64 rate = 0;
    int bits = 0;
    int frameBytes() const { return channels * bits / 8; }
};

bool fail(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return false;
}

// One sample as a value from -1 to 1. Anything that is not a number (a float
// file's NaN or infinity) is silence, so garbage never reaches the loudspeaker
// as a full-scale click.
float sampleAt(const char* p, const Format& f)
{
    if (f.encoding == Encoding::Float) {
        double v = 0;
        if (f.bits == 32) {
            float x;
            const quint32 raw = u32(p);
            std::memcpy(&x, &raw, sizeof x);
            v = x;
        } else {
            const quint64 raw = quint64(u32(p)) | quint64(u32(p + 4)) << 32;
            std::memcpy(&v, &raw, sizeof v);
        }
        if (!std::isfinite(v))
            return 0.0f;
        return float(std::clamp(v, -1.0, 1.0));
    }
    switch (f.bits) {
    case 8:
        return float(int(quint8(p[0])) - 128) / 128.0f;
    case 16:
        return float(qint16(u16(p))) / 32768.0f;
    case 24: {
        const qint32 v = qint32(quint32(quint8(p[0])) << 8 | quint32(quint8(p[1])) << 16 | quint32(quint8(p[2])) << 24);
        return float(v >> 8) / 8388608.0f;
    }
    default:
        return float(double(qint32(u32(p))) / 2147483648.0);
    }
}

bool readFormat(const char* p, qint64 length, Format* f, QString* why)
{
    if (length < 16)
        return fail(why, "format chunk too short");
    quint16 tag = u16(p);
    if (tag == 0xFFFE) { // the extensible form names its real encoding in a sub-format
        if (length < 26)
            return fail(why, "extensible format chunk too short");
        tag = u16(p + 24);
    }
    if (tag == 1)
        f->encoding = Encoding::Pcm;
    else if (tag == 3)
        f->encoding = Encoding::Float;
    else
        return fail(why, "not PCM or float samples");
    f->channels = u16(p + 2);
    f->rate = u32(p + 4);
    f->bits = u16(p + 14);
    if (f->channels < 1 || f->channels > 2)
        return fail(why, "not mono or stereo");
    if (f->rate < 1000 || f->rate > 384000)
        return fail(why, "sample rate out of range");
    const bool pcmBits = f->bits == 8 || f->bits == 16 || f->bits == 24 || f->bits == 32;
    const bool floatBits = f->bits == 32 || f->bits == 64;
    if (f->encoding == Encoding::Pcm ? !pcmBits : !floatBits)
        return fail(why, "unsupported sample size");
    return true;
}

} // namespace

bool WaveDecoder::decode(const QByteArray& bytes, DecodedWave* out, QString* why)
{
    out->samples.clear();
    const char* p = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return fail(why, "not a wave file");

    // The RIFF size is not trusted: the chunks are walked up to the real end.
    Format format;
    bool haveFormat = false;
    qint64 dataAt = -1;
    qint64 dataBytes = 0;
    for (qint64 at = 12; at + 8 <= size;) {
        const char* id = p + at;
        const qint64 length = u32(p + at + 4);
        const qint64 body = at + 8;
        const qint64 present = std::min(length, size - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            if (!readFormat(p + body, present, &format, why))
                return false;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && dataAt < 0) {
            dataAt = body;
            dataBytes = present;
        }
        at = body + length + (length & 1);
    }
    if (!haveFormat)
        return fail(why, "no format chunk");
    if (dataAt < 0)
        return fail(why, "no data chunk");

    // A sample cut short at the end (an odd byte count) is left out.
    const qint64 frames = dataBytes / format.frameBytes();
    if (frames * 1000 / format.rate > MaxDurationMs)
        return fail(why, "too long");
    const qint64 outFrames = frames * StreamFormat::Rate / format.rate;
    out->samples.resize(std::size_t(outFrames * StreamFormat::Channels));

    const char* data = p + dataAt;
    const int frameBytes = format.frameBytes();
    const int sampleBytes = format.bits / 8;
    auto channel = [&](qint64 frame, int ch) {
        return sampleAt(data + frame * frameBytes + (format.channels == 2 ? ch : 0) * sampleBytes, format);
    };
    auto toInt16 = [](float v) { return qint16(std::clamp(std::lrint(double(v) * 32767.0), -32768L, 32767L)); };
    // Linear interpolation between the two nearest source frames: plenty for
    // recorded speech and chimes, and cheap enough to run on the interface thread.
    for (qint64 j = 0; j < outFrames; ++j) {
        const qint64 num = j * format.rate;
        const qint64 i = num / StreamFormat::Rate;
        const float frac = float(num % StreamFormat::Rate) / float(StreamFormat::Rate);
        const qint64 next = std::min(i + 1, frames - 1);
        for (int ch = 0; ch < StreamFormat::Channels; ++ch) {
            const float a = channel(i, ch);
            const float v = frac == 0.0f ? a : a + (channel(next, ch) - a) * frac;
            out->samples[std::size_t(j * StreamFormat::Channels + ch)] = toInt16(v);
        }
    }
    return true;
}
