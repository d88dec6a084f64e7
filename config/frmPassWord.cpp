#include "frmPassWord.h"

#include "AboutTexts.h"
#include "MessageBoxes.h"
#include "SettingsPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("ostrel");

// Enter is handled by the boxes themselves, so no button may take it as default.
QPushButton* plainButton(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// OK and a second button, side by side at the right of the dialog's last row.
void addButtons(QBoxLayout* layout, QPushButton* ok, QPushButton* other)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(other);
    layout->addLayout(row);
}

} // namespace

void makePasswordBox(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

frmPassWord::frmPassWord(SettingsPassword& password, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), password_(password), boxes_(boxes)
{
    setWindowTitle(QStringLiteral("Enter your password"));
    // Opening the prompt withdraws any earlier permission.
    password_.PasswordOK = false;

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Enter your password:"), this));
    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    makePasswordBox(txtPassword_);
    top->addWidget(txtPassword_);

    cmdOK_ = plainButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), this);
    cmdChP_ = plainButton(QStringLiteral("Change"), QStringLiteral("cmdChP"), this);
    addButtons(top, cmdOK_, cmdChP_);

    auto* help = new QHBoxLayout;
    help->addWidget(new QLabel(QStringLiteral("Forgot password, please call:"), this));
    help->addWidget(new QLabel(AboutTexts::telephone(), this));
    top->addLayout(help);

    connect(txtPassword_, &QLineEdit::returnPressed, this, &frmPassWord::cmdOK_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmPassWord::cmdOK_Click);
    connect(cmdChP_, &QPushButton::clicked, this, &frmPassWord::cmdChP_Click);
    txtPassword_->setFocus();
}

void frmPassWord::cmdOK_Click()
{
    password_.PasswordOK = false;
    if (password_.matches(txtPassword_->text())) {
        password_.PasswordOK = true;
        accept();
        return;
    }
    boxes_.show(QStringLiteral("Incorrect Password"), kTitle, MessageBoxes::Icon::None);
    txtPassword_->clear();
    txtPassword_->setFocus();
}

void frmPassWord::cmdChP_Click()
{
    frmCHPW change(password_, boxes_, this);
    change.exec();
}

frmCHPW::frmCHPW(SettingsPassword& password, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), password_(password), boxes_(boxes)
{
    setWindowTitle(QStringLiteral("Change password"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const auto box = [&](int row, const QString& caption, const QString& name) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        makePasswordBox(edit);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    // Created in tab order: old, new, confirmation.
    txtOld_ = box(0, QStringLiteral("Old password:"), QStringLiteral("txtOld"));
    txtNew_ = box(1, QStringLiteral("New password:"), QStringLiteral("txtNew"));
    txtConfirm_ = box(2, QStringLiteral("Confirm:"), QStringLiteral("txtConfirm"));
    top->addLayout(grid);

    cmdOK_ = plainButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), this);
    cmdCancel_ = plainButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);
    addButtons(top, cmdOK_, cmdCancel_);

    connect(txtOld_, &QLineEdit::returnPressed, txtNew_, [this] { txtNew_->setFocus(); });
    connect(txtNew_, &QLineEdit::returnPressed, txtConfirm_, [this] { txtConfirm_->setFocus(); });
    connect(txtConfirm_, &QLineEdit::returnPressed, this, &frmCHPW::cmdOK_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmCHPW::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    txtOld_->setFocus();
}

void frmCHPW::cmdOK_Click()
{
    const QString newText = txtNew_->text();
    if (txtConfirm_->text() != newText) {
        boxes_.show(QStringLiteral("New password in confirm incorrect"), kTitle, MessageBoxes::Icon::Critical);
    } else if (!password_.matches(txtOld_->text())) {
        boxes_.show(QStringLiteral("New password in invalid"), kTitle, MessageBoxes::Icon::Critical);
    } else {
        password_.change(newText);
        boxes_.show(QStringLiteral("New Password OK"), kTitle, MessageBoxes::Icon::Information);
    }
    accept();
}
