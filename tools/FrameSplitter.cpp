#include "FrameSplitter.h"

#include "TavoFrame.h"

#include <algorithm>
#include <cctype>

namespace {
// Noise before any STX is logged in pieces of this size at most.
constexpr qsizetype MaxNoiseRun = 64;
}

QList<QByteArray> FrameSplitter::feed(const QByteArray& bytes)
{
    QList<QByteArray> runs;
    for (char c : bytes) {
        if (c == Tavo::STX && !m_pending.isEmpty())
            runs.append(flush());
        m_pending += c;
        const bool inFrame = m_pending.front() == Tavo::STX;
        if (c == Tavo::ETX || m_pending.size() >= (inFrame ? Tavo::FrameLength : MaxNoiseRun))
            runs.append(flush());
    }
    return runs;
}

QByteArray FrameSplitter::flush()
{
    QByteArray run;
    run.swap(m_pending);
    return run;
}

std::optional<int> ValidFrameAddress(const QByteArray& run)
{
    if (run.size() != Tavo::FrameLength || run.front() != Tavo::STX || run.back() != Tavo::ETX)
        return std::nullopt;
    bool ok = false;
    const QByteArray field = run.mid(1, 2);
    // toInt would also take a sign or a blank; only two hex digits make an address.
    const bool hex = std::all_of(field.begin(), field.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    const int address = field.toInt(&ok, 16);
    if (!hex || !ok || !CheckTavoFrame(run.left(run.size() - 1), address))
        return std::nullopt;
    return address;
}

QByteArray EscapedBytes(const QByteArray& bytes)
{
    QByteArray text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\')
            text += c;
        else
            text += "\\x" + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return text;
}
