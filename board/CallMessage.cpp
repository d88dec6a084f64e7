#include "CallMessage.h"

namespace {
const QByteArray kKeyword = "ZEL-SEND DATA";
// Senders count positions in 16-bit signed integers: the keyword must begin at or
// before character 32767, and the colon must leave room for the six characters after it.
constexpr qsizetype kLastKeywordPos = 32767;
constexpr qsizetype kLastColonPos = 32762;
}

std::optional<CallMessage> parseCallMessage(const QByteArray &received)
{
    const qsizetype k = received.indexOf(kKeyword) + 1;
    const qsizetype c = received.indexOf(':') + 1;
    if (k == 0 || c == 0 || k > kLastKeywordPos || c > kLastColonPos)
        return std::nullopt;
    // mid() clips at the end of the text, so short messages give short fields.
    return CallMessage{received.mid(c, 4), received.mid(c + 4, 2)};
}
