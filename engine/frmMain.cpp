#include "frmMain.h"

#include "Console.h"
#include "Platform.h"
#include "frmReset.h"
#include "frmTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

frmMain::frmMain(Console& console, const QString& dataDir) : console_(console)
{
    setWindowTitle(QStringLiteral("Halvern CO."));
    auto* top = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    QMenu* configs = menus->addMenu(QStringLiteral("&Configs"));
    configs->addAction(QStringLiteral("Set Times"), this, [this] {
        frmTime dialog(console_.serviceHours, console_.platform().fileChooser(), this);
        dialog.exec();
    });
    top->setMenuBar(menus);

    imgTitle_ = new QLabel(this);
    QPixmap title;
    // Without a readable title.jpg the window keeps its built-in caption.
    if (title.load(QDir(dataDir).filePath(QStringLiteral("title.jpg"))))
        imgTitle_->setPixmap(title);
    else
        imgTitle_->setText(QStringLiteral("Halvern CO."));
    top->addWidget(imgTitle_);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ĐÃ DUYỆT"), this), 0, 2);
    for (int i = 1; i <= 15; ++i) {
        lblTable_[i] = new QLabel(QStringLiteral("BÀN %1").arg(i), this);
        lblTable_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Check1_[i] = new QCheckBox(this);
        Check1_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        Check1_[i]->setFocusPolicy(Qt::NoFocus);
        lblDone_[i] = new QLabel(this);
        grid->addWidget(Check1_[i], i, 0);
        grid->addWidget(lblTable_[i], i, 1);
        grid->addWidget(lblDone_[i], i, 2);
    }
    grid->addWidget(new QLabel(QStringLiteral("SỐ NGƯỜI ĐỢI"), this), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("KHÓA PHÍM VÀO"), this), 0, 5);
    for (int k = 1; k <= 6; ++k) {
        lblRemain_[k] = new QLabel(this);
        chkLock_[k] = new QCheckBox(this);
        connect(chkLock_[k], &QCheckBox::toggled, this, [this, k](bool on) { console_.day.locks.chkLock[k] = on; });
        grid->addWidget(lblRemain_[k], k, 4);
        grid->addWidget(chkLock_[k], k, 5);
    }
    lblMain_ = new QLabel(QStringLiteral("BÀN PHÍM 1"), this);
    lblMain_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chkMain_ = new QCheckBox(this);
    chkMain_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkMain_->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(lblMain_, 8, 4);
    grid->addWidget(chkMain_, 8, 5);
    optLock_ = new QCheckBox(QStringLiteral("Set / Reset"), this);
    connect(optLock_, &QCheckBox::toggled, this, [this](bool on) { console_.day.locks.optLock = on; });
    grid->addWidget(optLock_, 9, 5);
    grid->addWidget(new QLabel(QStringLiteral("TỔNG CỘNG : "), this), 16, 1);
    lblSum_ = new QLabel(QStringLiteral("0"), this);
    grid->addWidget(lblSum_, 16, 2);
    top->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton(QStringLiteral("Start"), this);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), this);
    connect(reset, &QPushButton::clicked, this, [this] {
        console_.day.cmdReset_Click();
        refresh();
    });
    cmdSelectCom_ = new QPushButton(QStringLiteral("Test &Printer"), this);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    connect(start, &QPushButton::clicked, this, [this] { console_.startClicked(); });
    connect(stop, &QPushButton::clicked, this, [this] { console_.stopClicked(); });
    connect(exit, &QPushButton::clicked, this, [this] { console_.cmdExit_Click(); });
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addWidget(reset);
    buttons->addWidget(cmdSelectCom_);
    buttons->addWidget(exit);
    top->addLayout(buttons);

    qApp->installEventFilter(this);
    console_.onChanged = [this] { refresh(); };
    console_.day.showStartNumberDialog = [this] { frmReset::open(console_.platform(), console_.day, this); };
    console_.showWindow = [this] { show(); };
    console_.windowPosition = [this]() -> std::optional<QPoint> {
        if (isMinimized())
            return std::nullopt;
        return pos();
    };
    refresh();
}

void frmMain::refresh()
{
    const WindowState& w = console_.window;
    const DayRecords& day = console_.day;
    for (int i = 1; i <= 15; ++i) {
        if (Check1_[i]->isChecked() != w.Check1[i])
            Check1_[i]->setChecked(w.Check1[i]);
    }
    if (chkMain_->isChecked() != w.chkMain[0])
        chkMain_->setChecked(w.chkMain[0]);
    for (int k = 1; k <= 6; ++k) {
        if (chkLock_[k]->isChecked() != bool(day.locks.chkLock[k]))
            chkLock_[k]->setChecked(day.locks.chkLock[k]);
        lblRemain_[k]->setText(QStringLiteral("PHÍM %1 : %2").arg(k).arg(day.WaitCount[k]));
    }
    for (int c = 1; c <= 15; ++c)
        lblDone_[c]->setText(QString::number(day.ClosedCount[c]));
    lblSum_->setText(QString::number(day.ClosedTotal));
    if (optLock_->isChecked() != bool(day.locks.optLock))
        optLock_->setChecked(day.locks.optLock);
    cmdSelectCom_->setEnabled(w.cmdSelectComEnabled);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The closing steps save everything and end the program; they never cancel.
    event->ignore();
    console_.Form_QueryUnload();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Every window of the program is activated through the application.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow()) {
        if (watched != this) {
            otherOwnWindowActive_ = true;
        } else if (!activatedBefore_ || otherOwnWindowActive_) {
            activatedBefore_ = true;
            otherOwnWindowActive_ = false;
            console_.Form_Activate();
        }
    }
    return QWidget::eventFilter(watched, event);
}
