#pragma once
#include <QDialog>

#include <functional>

class MessageBoxes;
class QComboBox;
class QPushButton;
class SerialLink;
struct LinkState;

// "Options": chooses the counter bus port and speed and opens or closes the port by
// hand. A choice sets ComPortIndex / SpeedIndex at once; Apply reopens the port with
// them; any close restores the indexes last applied. SetCommStatu runs after every
// Apply, Connect and Disconnect.
class frmOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int Ports = 20;
    static constexpr int Speeds = 8;

    frmOptions(SerialLink& serial, LinkState& link, MessageBoxes& boxes, std::function<void()> SetCommStatu,
               QWidget* parent = nullptr);

    void cboPortNum_Click(int index);
    void cboSpeed_Click(int index);
    void cmdCommApply_Click();
    void cmdCoDisConnect_Click();
    void OKButton_Click();
    void CancelButton_Click();

    QComboBox* cboPortNum() const { return cboPortNum_; }
    QComboBox* cboSpeed() const { return cboSpeed_; }
    QPushButton* cmdCoDisConnect() const { return cmdCoDisConnect_; }
    QPushButton* cmdCommApply() const { return cmdCommApply_; }
    QPushButton* OKButton() const { return OKButton_; }
    QPushButton* CancelButton() const { return CancelButton_; }

    int OldPortIndex = 0;
    int OldSpeedIndex = 0;

public slots:
    // Every way of closing (OK, Cancel, Esc, the close box): the indexes go back to
    // those last applied; the port is not touched.
    void done(int result) override;

private:
    // Shows the current indexes; one outside its list shows no selection.
    void selectIndexes();
    // The button's caption says what it will do: read from the port's state.
    void showConnectCaption();
    void afterPortChange();

    SerialLink& serial_;
    LinkState& link_;
    MessageBoxes& boxes_;
    std::function<void()> SetCommStatu_;
    QComboBox* cboPortNum_ = nullptr;
    QComboBox* cboSpeed_ = nullptr;
    QPushButton* cmdCoDisConnect_ = nullptr;
    QPushButton* cmdCommApply_ = nullptr;
    QPushButton* OKButton_ = nullptr;
    QPushButton* CancelButton_ = nullptr;
};
