#pragma once
#include <QKeySequence>
#include <QMap>
#include <QString>

#include <functional>
#include <vector>

// The main window's menu items and the one gate they all go through. The table says,
// for each item, its menu, caption, shortcut and whether it opens only after the
// settings password. What an item opens is registered by name; an item without a
// target does nothing.
class MenuGate {
public:
    struct Item {
        const char* menu;    // the menu-bar caption
        const char* control; // the item's name, such as "nSetPrimaryGroup"
        QString caption;
        QKeySequence shortcut;
        bool password;
    };
    // Every item, in menu-bar order.
    static const std::vector<Item>& items();
    // The table row of control, or null.
    static const Item* find(const QString& control);

    // showPrompt shows the password prompt modally and returns when it has closed,
    // leaving PasswordOK set only when the right password was entered.
    MenuGate(bool& PasswordOK, std::function<void()> showPrompt);

    // What the item opens; a later registration replaces an earlier one. False for a
    // name the table does not hold.
    bool setTarget(const QString& control, std::function<void()> open);
    bool hasTarget(const QString& control) const { return targets_.contains(control); }
    void setPrompt(std::function<void()> showPrompt) { showPrompt_ = std::move(showPrompt); }

    // The item's menu handler (nSetPrimaryGroup_Click and the others): a password item
    // first shows the prompt and opens its target only when PasswordOK is set then.
    void trigger(const QString& control);

private:
    bool& PasswordOK_;
    std::function<void()> showPrompt_;
    QMap<QString, std::function<void()>> targets_;
};
