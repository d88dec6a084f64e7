#include "MenuGate.h"

#include "AboutTexts.h"

const std::vector<MenuGate::Item>& MenuGate::items()
{
    static const std::vector<Item> table = {
        {"Set&Group", "nSetPrimaryGroup", QStringLiteral("SetPrimaryGroup"), {}, true},
        {"Set&Group", "nSetSecondGroup", QStringLiteral("SetSecondGroup"), {}, true},
        {"&Sound", "nSetSound", QStringLiteral("Set Sound"), {}, true},
        {"&View", "nViewNumber", QStringLiteral("View Number"), QKeySequence(Qt::CTRL | Qt::Key_N), false},
        {"&View", "nViewDay", QStringLiteral("View Day"), QKeySequence(Qt::CTRL | Qt::Key_D), false},
        {"&View", "nViewMonth", QStringLiteral("View Month"), QKeySequence(Qt::CTRL | Qt::Key_M), false},
        {"&Message", "nMessage", QStringLiteral("Set Message"), {}, false},
        {"&Message", "nSetTitle", QStringLiteral("SetTitle"), {}, true},
        {"&Configs", "nSetStair", QStringLiteral("Set Floor"), {}, true},
        {"&Configs", "nSetTime", QStringLiteral("Set Times"), {}, false},
        {"&Configs", "nSelectPort", QStringLiteral("Select Port"), {}, true},
        {"&Help", "nContactMe", AboutTexts::company(), {}, false},
        {"&Help", "nTel", AboutTexts::telephone(), {}, false},
        {"&Help", "nWeb", AboutTexts::web(), {}, false},
        {"&Help", "nAbout", QStringLiteral("About"), {}, false},
    };
    return table;
}

const MenuGate::Item* MenuGate::find(const QString& control)
{
    for (const Item& item : items()) {
        if (control == QLatin1String(item.control))
            return &item;
    }
    return nullptr;
}

MenuGate::MenuGate(bool& PasswordOK, std::function<void()> showPrompt)
    : PasswordOK_(PasswordOK), showPrompt_(std::move(showPrompt))
{
}

bool MenuGate::setTarget(const QString& control, std::function<void()> open)
{
    if (!find(control))
        return false;
    targets_[control] = std::move(open);
    return true;
}

void MenuGate::trigger(const QString& control)
{
    const Item* item = find(control);
    if (!item)
        return;
    const auto target = targets_.constFind(control);
    if (target == targets_.constEnd() || !*target)
        return;
    if (item->password) {
        if (!showPrompt_)
            return;
        showPrompt_();
        if (!PasswordOK_)
            return;
    }
    // A copy: the dialog it opens may register targets again.
    const std::function<void()> open = *target;
    open();
}
