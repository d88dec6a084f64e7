#pragma once
#include <QWidget>

#include <array>

class Console;
class QCheckBox;
class QLabel;
class QPushButton;

// The operator's console window. It shows the engine's state; it holds none.
class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(Console& console, const QString& dataDir);

    // Reads the engine's state into the widgets.
    void refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Console& console_;
    // The activation step runs when this window becomes active for the first time
    // or after another window of the program was active, not when the program as a
    // whole comes back from another one.
    bool activatedBefore_ = false;
    bool otherOwnWindowActive_ = false;
    QLabel* imgTitle_ = nullptr;
    std::array<QLabel*, 16> lblTable_{};
    std::array<QLabel*, 16> lblDone_{};
    std::array<QCheckBox*, 16> Check1_{};
    std::array<QLabel*, 7> lblRemain_{};
    std::array<QCheckBox*, 7> chkLock_{};
    QLabel* lblMain_ = nullptr;
    QCheckBox* chkMain_ = nullptr;
    QCheckBox* optLock_ = nullptr;
    QLabel* lblSum_ = nullptr;
    QPushButton* cmdSelectCom_ = nullptr;
};
