#pragma once

#include <QByteArray>
#include <optional>

// One call taken from one receive: the ticket number and the counter number,
// exactly as the bytes stood after the first colon.
struct CallMessage
{
    QByteArray stt;
    QByteArray soquay;
};

// Parses one receive. Empty when the receive holds no keyword or no colon, or when
// either stands beyond what the sender's 16-bit positions can address.
std::optional<CallMessage> parseCallMessage(const QByteArray &received);
