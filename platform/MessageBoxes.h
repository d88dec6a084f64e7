#pragma once
#include <QString>

// Message boxes behind an interface so tests record them instead of blocking.
// show() is modal: it returns when the operator closes the box.
class MessageBoxes {
public:
    enum class Icon { None, Information, Warning, Critical };
    // What the box tells. A failed device or a box that ends the program is also
    // written on stderr, so a headless run or a terminal keeps a trace of it.
    enum class Kind { Notice, DeviceFailure, Fatal };
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, const QString& title, Icon icon, Kind kind = Kind::Notice) = 0;
};
