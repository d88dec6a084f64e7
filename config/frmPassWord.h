#pragma once
#include <QDialog>

class MessageBoxes;
class QLineEdit;
class QPushButton;
class SettingsPassword;

// Box for one password: each typed character shows as "*".
void makePasswordBox(QLineEdit* box);

// "Enter your password": the settings password prompt. It clears PasswordOK when it
// opens and sets it when the right password is entered, then closes; a wrong one gets
// "Incorrect Password" and another try. "Change" opens frmCHPW.
class frmPassWord : public QDialog {
    Q_OBJECT
public:
    frmPassWord(SettingsPassword& password, MessageBoxes& boxes, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdChP_Click();

    QLineEdit* txtPassword() const { return txtPassword_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdChP() const { return cmdChP_; }

private:
    SettingsPassword& password_;
    MessageBoxes& boxes_;
    QLineEdit* txtPassword_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdChP_ = nullptr;
};

// "Change password": old, new and confirmation. OK reports the first rule that fails
// (the confirmation first, then the old password) or stores the new one; the dialog
// closes in every case.
class frmCHPW : public QDialog {
    Q_OBJECT
public:
    frmCHPW(SettingsPassword& password, MessageBoxes& boxes, QWidget* parent = nullptr);

    void cmdOK_Click();

    QLineEdit* txtOld() const { return txtOld_; }
    QLineEdit* txtNew() const { return txtNew_; }
    QLineEdit* txtConfirm() const { return txtConfirm_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    SettingsPassword& password_;
    MessageBoxes& boxes_;
    QLineEdit* txtOld_ = nullptr;
    QLineEdit* txtNew_ = nullptr;
    QLineEdit* txtConfirm_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};
