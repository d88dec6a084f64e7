#pragma once
#include "LinkState.h"

#include <QByteArray>
#include <QHash>
#include <functional>

class SerialLink;

// Hands each valid answer to the handler of its two-character code.
class Dispatcher {
public:
    using Handler = std::function<void()>;

    Dispatcher(LinkState& link, WindowState& window, SerialLink& serial);

    void DispatchTavoFrame();

    // Installs the handler of an answer code ("00", "01", "02", "03", "04", "0B",
    // "CA", "XC"). A known code without a handler ends the wait and does nothing else.
    void setHandler(const QByteArray& code, Handler handler);

    static bool isHandledCode(const QByteArray& code);
    static bool isAcceptedCode(const QByteArray& code);

private:
    LinkState& link_;
    WindowState& window_;
    SerialLink& serial_;
    QHash<QByteArray, Handler> handlers_;
};
