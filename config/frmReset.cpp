#include "frmReset.h"

#include "Platform.h"
#include "StartNumber.h"
#include "Timer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<frmReset> g_open;
}

frmReset::frmReset(Platform& platform, StartNumberTarget& target, QWidget* parent)
    : QWidget(parent, Qt::Dialog), target_(target), tmrReset(platform.createTimer())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("RESET"));

    auto* label = new QLabel(QStringLiteral("INPUT NUMBER :"), this);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(red);
    txtInput = new QLineEdit(QStringLiteral("1"), this);
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdExit = new QPushButton(QStringLiteral("E&XIT"), this);

    auto* input = new QHBoxLayout;
    input->addWidget(label);
    input->addWidget(txtInput);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmReset::cmdOK_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmReset::cmdExit_Click);

    tmrReset->onTimeout = [this] { tmrReset_Timer(); };
    tmrReset->start(1000);
}

frmReset::~frmReset() = default;

frmReset* frmReset::open(Platform& platform, StartNumberTarget& target, QWidget* parent)
{
    // Each reset starts the dialog again from "1" and 15 seconds: the one still open
    // closes without confirming.
    if (g_open)
        g_open->close();
    g_open = new frmReset(platform, target, parent);
    g_open->show();
    g_open->raise();
    return g_open;
}

bool frmReset::confirm()
{
    const std::optional<int> number = ParseStartNumber(txtInput->text());
    if (!number)
        return false;
    target_.setStartNumber(*number);
    return true;
}

void frmReset::cmdOK_Click()
{
    if (confirm())
        close();
}

void frmReset::cmdExit_Click()
{
    close();
}

void frmReset::tmrReset_Timer()
{
    --ResetCountdown;
    cmdOK->setText(QStringLiteral("&OK = %1").arg(ResetCountdown, 2, 10, QLatin1Char('0')));
    if (ResetCountdown <= 0) {
        confirm();
        close();
    }
}

void frmReset::closeEvent(QCloseEvent* event)
{
    // Closed is gone: no further tick may confirm again.
    tmrReset->stop();
    if (g_open == this)
        g_open = nullptr;
    event->accept();
}
