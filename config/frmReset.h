#pragma once
#include <QWidget>

#include <memory>

class Platform;
class QLineEdit;
class QPushButton;
class StartNumberTarget;
class Timer;

// "RESET": offers the first ticket number of a new day after a day reset. Modeless;
// unless closed first it confirms whatever its box holds 15 seconds after opening.
class frmReset : public QWidget {
    Q_OBJECT
public:
    frmReset(Platform& platform, StartNumberTarget& target, QWidget* parent = nullptr);
    ~frmReset() override;

    // Shows a new dialog without waiting, with "1" in the box and the count at 15; one
    // still open closes without confirming. It deletes itself when it closes.
    static frmReset* open(Platform& platform, StartNumberTarget& target, QWidget* parent = nullptr);

    // "&OK": a number 1..999 in the box sets the start number and closes the
    // dialog; anything else does nothing.
    void cmdOK_Click();
    // "E&XIT": closes without setting anything.
    void cmdExit_Click();

    QLineEdit* txtInput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
    int ResetCountdown = 15;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool confirm();
    void tmrReset_Timer();

    StartNumberTarget& target_;
    std::unique_ptr<Timer> tmrReset;
};
