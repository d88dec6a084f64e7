#pragma once
#include <QByteArray>
#include <QList>

#include <optional>

// Cuts the byte stream of the line into runs to log and check: a frame from STX
// through ETX, or a run of bytes that can be no frame (no STX before it, more
// than a frame's 17 characters, or cut short by the next STX).
class FrameSplitter {
public:
    // Feeds received bytes; returns the runs that they complete, in order.
    QList<QByteArray> feed(const QByteArray& bytes);
    // Hands over an unfinished run (the line went quiet), leaving nothing pending.
    QByteArray flush();
    bool hasPending() const { return !m_pending.isEmpty(); }

private:
    QByteArray m_pending;
};

// The address of a valid frame: 17 characters, STX first, ETX last, a hex address,
// and the checksum passes. Otherwise nothing.
std::optional<int> ValidFrameAddress(const QByteArray& run);

// Bytes as a log text: printable ASCII as it stands, every other byte and the
// backslash as \xNN (upper-case hex), so STX reads \x02.
QByteArray EscapedBytes(const QByteArray& bytes);
