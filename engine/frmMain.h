#pragma once
#include "MenuGate.h"

#include <QWidget>

#include <array>
#include <functional>

class Console;
class QAction;
class QCheckBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QVBoxLayout;
class ServicePanel;

// The operator's console window. It shows the engine's state; it holds none.
class frmMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int CounterRows = 49; // lblTable, lblDone, Check1: 1..15 shown
    static constexpr int KeyRows = 18;     // lblRemain, chkLock: 1..6 shown

    frmMain(Console& console, const QString& dataDir);

    // Reads the engine's state into the widgets.
    void refresh();

    // The caption from the port state: "Pellwinch- Connected to COMn" or
    // "Pellwinch - Disconnected COMn", n the port setting in force.
    void SetCommStatu();
    static QString commStatusCaption(bool portOpen, int comPortIndex);

    // What a menu item opens, by the item's name ("nSetSound", "nViewNumber", ...). The
    // gate shows the settings password first where the item needs it. False for a
    // name that is no menu item.
    bool setMenuTarget(const QString& item, std::function<void()> open);
    MenuGate& menuGate() { return gate_; }
    QAction* menuAction(const QString& item) const;

    // The place kept for the hidden service panel, below the buttons.
    void embedServicePanel(QWidget* panel);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void registerDialogs();

    Console& console_;
    MenuGate gate_;
    QMenuBar* menus_ = nullptr;
    QLabel* imgTitle_ = nullptr;
    std::array<QLabel*, CounterRows + 1> lblTable_{};
    std::array<QLabel*, CounterRows + 1> lblDone_{};
    std::array<QCheckBox*, CounterRows + 1> Check1_{};
    std::array<QLabel*, KeyRows + 1> lblRemain_{};
    std::array<QCheckBox*, KeyRows + 1> chkLock_{};
    std::array<QLabel*, 2> lblMain_{};
    std::array<QCheckBox*, 2> chkMain_{};
    QCheckBox* optLock_ = nullptr;
    QLabel* lblSum_ = nullptr;
    QPushButton* cmdSelectCom_ = nullptr;
    QVBoxLayout* servicePanelSlot_ = nullptr;
    ServicePanel* panel_ = nullptr;
};
