#pragma once
#include <QString>

// Message boxes behind an interface so tests record them instead of blocking.
// show() is modal: it returns when the operator closes the box.
class MessageBoxes {
public:
    enum class Icon { None, Information, Warning, Critical };
    virtual ~MessageBoxes() = default;
    virtual void show(const QString& text, const QString& title, Icon icon) = 0;
};
