#pragma once
#include <QByteArray>
#include <QWidget>

#include <array>
#include <functional>

class CallAnnouncer;
class Console;
class QLabel;
class QLineEdit;
class QPushButton;

// The service panel of the main window: the contact label Label1 that shows and hides
// the test controls, the disabled "." label Label2, the small picture Image1 that opens
// the about box, and the eight controls hidden at start (the transmit and receive
// monitors, an address box, a key box and four test buttons). Also the handler of the
// window's "Test &Printer" button.
//
// The main window places the panel (or takes Label1, Label2 and Image1 out of it into
// its own layout) and calls refresh() when the engine's state changed.
class ServicePanel : public QWidget {
    Q_OBJECT
public:
    explicit ServicePanel(Console& console, QWidget* parent = nullptr);

    // The ticket issue for a key, printed by the route of the current KeyAddr.
    std::function<void(int key)> IssueTicket;
    // The voice announcements; nothing is announced while unset.
    CallAnnouncer* announcer = nullptr;
    // Opens the about box modally; by default frmSplash over the panel's window.
    std::function<void()> showAbout;

    void Label1_Click();
    void Label2_Click();
    void cmdAskCPU_Click();
    void cmdPrint1_Click();
    void Command1_Click();
    void Command2_Click();
    void cmdSelectCom_Click();
    void Image1_Click();

    // Shows the engine's monitors.
    void refresh();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdAskCPU = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* cmdPrint1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text7 = nullptr;

    // The eight controls that the contact label shows and hides, in the toggle's order.
    std::array<QWidget*, 8> panelControls() const;

    // How a monitor shows raw bytes: control characters as their visible symbols.
    static QString monitorText(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Console& console_;
    QByteArray shownText1_;
    QByteArray shownText3_;
};
