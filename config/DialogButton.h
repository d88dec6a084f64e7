#pragma once
#include <QPushButton>
#include <QString>

// A named dialog button that never becomes the default: Enter does not press it.
inline QPushButton* dialogButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
