#include "Dispatcher.h"

#include "SerialLink.h"
#include "TavoFrame.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 8> HandledCodes = {"00", "01", "02", "03", "04", "0B", "CA", "XC"};

// Codes the devices send that need nothing further.
constexpr std::array<const char*, 34> AcceptedCodes = {
    "CC", "CP", "CB", "CE", "CF", "CG", "CO", "CD", "CV", "XV", "XP", "XT",
    "XM", "XO", "XN", "XD", "XU", "XQ", "XR", "XL", "XZ", "XX", "XB", "XS",
    "XF", "XA", "XG", "XH", "XK", "AC", "AP", "AT", "AD", "AS"};

template <std::size_t N>
bool contains(const std::array<const char*, N>& codes, const QByteArray& code)
{
    return std::any_of(codes.begin(), codes.end(), [&](const char* c) { return code == c; });
}

} // namespace

Dispatcher::Dispatcher(LinkState& link, WindowState& window, SerialLink& serial)
    : link_(link), window_(window), serial_(serial)
{
}

bool Dispatcher::isHandledCode(const QByteArray& code)
{
    return contains(HandledCodes, code);
}

bool Dispatcher::isAcceptedCode(const QByteArray& code)
{
    return contains(AcceptedCodes, code);
}

void Dispatcher::setHandler(const QByteArray& code, Handler handler)
{
    handlers_.insert(code, std::move(handler));
}

void Dispatcher::DispatchTavoFrame()
{
    if (!link_.FrameValid)
        return;
    link_.FrameValid = false;
    // Any frame that passed the check ends the current answer wait.
    link_.AckFlag = true;

    const QByteArray& rx = link_.RxBuffer;
    if (rx.size() != Tavo::FrameLength)
        return;

    link_.KeyAddr = 0;
    const int address = FrameHexByte(rx, 1);
    if (address < 0)
        return;
    link_.KeyAddr = address;

    if (link_.KeyAddr <= 15) {
        // Address 0 has no counter slot: nothing further.
        if (link_.KeyAddr == 0)
            return;
        link_.NoReplyCount[link_.KeyAddr] = 0;
    }
    if (link_.KeyAddr <= 16)
        window_.Check1[link_.KeyAddr] = true;
    else if (link_.KeyAddr == 255)
        window_.chkMain[0] = true;
    else if (link_.KeyAddr == 170)
        window_.chkMain[1] = true;

    const QByteArray code = rx.mid(3, 2);
    if (isHandledCode(code)) {
        const auto it = handlers_.constFind(code);
        if (it != handlers_.constEnd() && *it)
            (*it)();
    } else if (!isAcceptedCode(code)) {
        serial_.ResetTavoRx();
    }
}
