#include "frmOptions.h"

#include "DialogButton.h"
#include "LinkState.h"
#include "MessageBoxes.h"
#include "SerialLink.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void selectItem(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString cantOpen(int comPortIndex)
{
    return QStringLiteral("Can't open COM: ") + QString::number(comPortIndex + 1);
}

} // namespace

frmOptions::frmOptions(SerialLink& serial, LinkState& link, MessageBoxes& boxes, std::function<void()> SetCommStatu,
                       QWidget* parent)
    : QDialog(parent), serial_(serial), link_(link), boxes_(boxes), SetCommStatu_(std::move(SetCommStatu))
{
    setWindowTitle(QStringLiteral("Options"));
    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Communication setting"), this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Com port:"), frame), 0, 0);
    cboPortNum_ = new QComboBox(frame);
    cboPortNum_->setObjectName(QStringLiteral("cboPortNum"));
    grid->addWidget(cboPortNum_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Baud rate:"), frame), 1, 0);
    cboSpeed_ = new QComboBox(frame);
    cboSpeed_->setObjectName(QStringLiteral("cboSpeed"));
    grid->addWidget(cboSpeed_, 1, 1);
    cmdCoDisConnect_ = dialogButton(QString(), QStringLiteral("cmdCoDisConnect"), frame);
    cmdCommApply_ = dialogButton(QStringLiteral("Apply"), QStringLiteral("cmdCommApply"), frame);
    grid->addWidget(cmdCoDisConnect_, 2, 0);
    grid->addWidget(cmdCommApply_, 2, 1);
    top->addWidget(frame);

    auto* row = new QHBoxLayout;
    row->addStretch();
    OKButton_ = dialogButton(QStringLiteral("OK"), QStringLiteral("OKButton"), this);
    CancelButton_ = dialogButton(QStringLiteral("Cancel"), QStringLiteral("CancelButton"), this);
    row->addWidget(OKButton_);
    row->addWidget(CancelButton_);
    top->addLayout(row);

    // Form_Load.
    OldPortIndex = link_.ComPortIndex;
    OldSpeedIndex = link_.SpeedIndex;
    showConnectCaption();
    for (int i = 1; i <= Ports; ++i)
        cboPortNum_->addItem(QStringLiteral("COM ") + QString::number(i));
    for (int i = 0; i < Speeds; ++i)
        cboSpeed_->addItem(QString::number(300 << i));
    selectIndexes();
    cmdCommApply_->setEnabled(false);

    // Only the operator's choices count as a click; the code's own selections do not.
    connect(cboPortNum_, &QComboBox::activated, this, &frmOptions::cboPortNum_Click);
    connect(cboSpeed_, &QComboBox::activated, this, &frmOptions::cboSpeed_Click);
    connect(cmdCommApply_, &QPushButton::clicked, this, &frmOptions::cmdCommApply_Click);
    connect(cmdCoDisConnect_, &QPushButton::clicked, this, &frmOptions::cmdCoDisConnect_Click);
    connect(OKButton_, &QPushButton::clicked, this, &frmOptions::OKButton_Click);
    connect(CancelButton_, &QPushButton::clicked, this, &frmOptions::CancelButton_Click);
}

void frmOptions::selectIndexes()
{
    selectItem(cboPortNum_, link_.ComPortIndex);
    selectItem(cboSpeed_, link_.SpeedIndex);
}

void frmOptions::showConnectCaption()
{
    cmdCoDisConnect_->setText(link_.PortIsOpen ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
}

void frmOptions::afterPortChange()
{
    showConnectCaption();
    if (SetCommStatu_)
        SetCommStatu_();
}

void frmOptions::cboPortNum_Click(int index)
{
    link_.ComPortIndex = index;
    cmdCommApply_->setEnabled(true);
}

void frmOptions::cboSpeed_Click(int index)
{
    link_.SpeedIndex = index;
    cmdCommApply_->setEnabled(true);
}

void frmOptions::cmdCommApply_Click()
{
    if (serial_.OpenComPort()) {
        OldPortIndex = link_.ComPortIndex;
        OldSpeedIndex = link_.SpeedIndex;
        cmdCommApply_->setEnabled(false);
    } else {
        boxes_.show(cantOpen(link_.ComPortIndex), QStringLiteral("ostrel"), MessageBoxes::Icon::None,
                    MessageBoxes::Kind::DeviceFailure);
        link_.ComPortIndex = OldPortIndex;
        link_.SpeedIndex = OldSpeedIndex;
        // Selecting again counts as a choice: Apply stays enabled.
        selectIndexes();
        cmdCommApply_->setEnabled(true);
    }
    afterPortChange();
}

void frmOptions::cmdCoDisConnect_Click()
{
    if (link_.PortIsOpen) {
        serial_.CloseComPort();
    } else if (!serial_.OpenComPort()) {
        // The indexes chosen but not applied stay.
        boxes_.show(cantOpen(link_.ComPortIndex), QStringLiteral("Vizu vero ra"), MessageBoxes::Icon::Critical,
                    MessageBoxes::Kind::DeviceFailure);
    }
    afterPortChange();
}

void frmOptions::OKButton_Click()
{
    cmdCommApply_Click();
    accept();
}

void frmOptions::CancelButton_Click()
{
    reject();
}

void frmOptions::done(int result)
{
    link_.ComPortIndex = OldPortIndex;
    link_.SpeedIndex = OldSpeedIndex;
    QDialog::done(result);
}
