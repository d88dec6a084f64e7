#include "frmMain.h"

#include "Console.h"
#include "Platform.h"
#include "ConsoleViews.h"
#include "ServicePanel.h"
#include "frmGroups.h"
#include "frmMsg.h"
#include "frmOptions.h"
#include "frmPassWord.h"
#include "frmSound.h"
#include "frmReset.h"
#include "frmStair.h"
#include "frmTable.h"
#include "frmSplash.h"
#include "frmTime.h"
#include "frmTitle.h"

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
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kShownCounters = 15;
constexpr int kShownKeys = 6;
constexpr int kCountersPerColumn = 4;

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QString indexed(const char* name, int i)
{
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

// An answer tick: set by the bus, never by a click. Only its mark shows, as in the
// window's original layout; the caption stays behind it.
QCheckBox* answerTick(const QString& name, QWidget* parent)
{
    auto* box = named(new QCheckBox(QStringLiteral("chkTable"), parent), name);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedWidth(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 4);
    return box;
}

} // namespace

frmMain::frmMain(Console& console, const QString& dataDir)
    : console_(console),
      gate_(console.password.PasswordOK, [this] {
          frmPassWord prompt(console_.password, console_.platform().messageBoxes(), this);
          prompt.exec();
      })
{
    setWindowTitle(QStringLiteral("Halvern CO."));
    auto* top = new QVBoxLayout(this);
    buildMenus();
    top->setMenuBar(menus_);

    imgTitle_ = named(new QLabel(this), QStringLiteral("imgTitle"));
    QPixmap title;
    // Without a readable title.jpg the window keeps its built-in caption.
    if (title.load(QDir(dataDir).filePath(QStringLiteral("title.jpg"))))
        imgTitle_->setPixmap(title);
    else
        imgTitle_->setText(QStringLiteral("Halvern CO."));
    // The title row begins with the panel's "." label, in the window's top left corner.
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(imgTitle_);
    top->addLayout(titleRow);

    auto* columns = new QHBoxLayout;
    top->addLayout(columns);

    // Counters in columns of four, each column headed "ĐÃ DUYỆT" over its closed counts.
    auto* counters = new QGridLayout;
    const int heads[] = {0, 1, 4, 5};
    for (int g = 0; g * kCountersPerColumn < kShownCounters; ++g)
        counters->addWidget(named(new QLabel(QStringLiteral("ĐÃ DUYỆT"), this), indexed("Label6", heads[g])), 0,
                            3 * g + 2);
    for (int i = 1; i <= CounterRows; ++i) {
        lblTable_[i] = named(new QLabel(QStringLiteral("BÀN %1").arg(i), this), indexed("lblTable", i));
        lblTable_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Check1_[i] = answerTick(indexed("Check1", i), this);
        lblDone_[i] = named(new QLabel(this), indexed("lblDone", i));
        if (i > kShownCounters) {
            lblTable_[i]->hide();
            Check1_[i]->hide();
            lblDone_[i]->hide();
            continue;
        }
        const int column = 3 * ((i - 1) / kCountersPerColumn);
        const int row = (i - 1) % kCountersPerColumn + 1;
        counters->addWidget(Check1_[i], row, column);
        counters->addWidget(lblTable_[i], row, column + 1);
        counters->addWidget(lblDone_[i], row, column + 2);
    }
    auto* total = new QHBoxLayout;
    total->addWidget(named(new QLabel(QStringLiteral("TỔNG CỘNG : "), this), QStringLiteral("lblTotal")));
    lblSum_ = named(new QLabel(QStringLiteral("0"), this), QStringLiteral("lblSum"));
    total->addWidget(lblSum_);
    total->addStretch();
    counters->addLayout(total, kCountersPerColumn + 1, 0, 1, 6);
    columns->addLayout(counters);

    // Service keys: waiting count and lock, then the ticket keypads' ticks.
    auto* keys = new QGridLayout;
    keys->addWidget(named(new QLabel(QStringLiteral("SỐ NGƯỜI ĐỢI"), this), QStringLiteral("Label5_0")), 0, 0);
    keys->addWidget(named(new QLabel(QStringLiteral("KHÓA PHÍM VÀO"), this), indexed("Label6", 2)), 0, 1);
    for (int k = 1; k <= KeyRows; ++k) {
        lblRemain_[k] = named(new QLabel(this), indexed("lblRemain", k));
        chkLock_[k] = named(new QCheckBox(this), indexed("chkLock", k));
        connect(chkLock_[k], &QCheckBox::toggled, this, [this, k](bool on) { console_.day.locks.chkLock[k] = on; });
        if (k > kShownKeys) {
            lblRemain_[k]->hide();
            chkLock_[k]->hide();
            continue;
        }
        keys->addWidget(lblRemain_[k], k, 0);
        keys->addWidget(chkLock_[k], k, 1);
    }
    for (int m = 0; m < 2; ++m) {
        lblMain_[m] = named(new QLabel(QStringLiteral("BÀN PHÍM %1").arg(m + 1), this), indexed("lblMain", m));
        lblMain_[m]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        chkMain_[m] = answerTick(indexed("chkMain", m), this);
        keys->addWidget(lblMain_[m], kShownKeys + 1 + m, 0);
        keys->addWidget(chkMain_[m], kShownKeys + 1 + m, 1);
    }
    // The second ticket keypad's caption and tick are hidden in this layout.
    lblMain_[1]->hide();
    chkMain_[1]->hide();
    optLock_ = named(new QCheckBox(QStringLiteral("Set / Reset"), this), QStringLiteral("optLock"));
    connect(optLock_, &QCheckBox::toggled, this, [this](bool on) { console_.day.locks.optLock = on; });
    keys->addWidget(optLock_, kShownKeys + 3, 1);
    columns->addLayout(keys);

    auto* buttons = new QHBoxLayout;
    auto* start = named(new QPushButton(QStringLiteral("Start"), this), QStringLiteral("Command4"));
    auto* stop = named(new QPushButton(QStringLiteral("Stop"), this), QStringLiteral("cmdStop"));
    auto* reset = named(new QPushButton(QStringLiteral("&Reset"), this), QStringLiteral("cmdReset"));
    connect(reset, &QPushButton::clicked, this, [this] {
        console_.day.cmdReset_Click();
        refresh();
    });
    cmdSelectCom_ = named(new QPushButton(QStringLiteral("Test &Printer"), this), QStringLiteral("cmdSelectCom"));
    auto* stopSound = named(new QPushButton(QStringLiteral("S&top Sound"), this), QStringLiteral("cmdStopSnd"));
    auto* exit = named(new QPushButton(QStringLiteral("Exit"), this), QStringLiteral("cmdExit"));
    connect(start, &QPushButton::clicked, this, [this] { console_.startClicked(); });
    connect(stop, &QPushButton::clicked, this, [this] { console_.stopClicked(); });
    connect(stopSound, &QPushButton::clicked, this, [this] { console_.cmdStopSnd_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { console_.cmdExit_Click(); });
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addWidget(reset);
    buttons->addWidget(cmdSelectCom_);
    buttons->addWidget(stopSound);
    buttons->addWidget(exit);
    top->addLayout(buttons);

    servicePanelSlot_ = new QVBoxLayout;
    top->addLayout(servicePanelSlot_);
    panel_ = new ServicePanel(console_, this);
    panel_->IssueTicket = [this](int key) { console_.tickets.IssueTicket(key); };
    panel_->announcer = &console_.announcer;
    connect(cmdSelectCom_, &QPushButton::clicked, this, [this] { panel_->cmdSelectCom_Click(); });
    embedServicePanel(panel_);
    // Taken out of the panel's own layout by the reparenting.
    panel_->Label2->setParent(this);
    titleRow->insertWidget(0, panel_->Label2, 0, Qt::AlignTop | Qt::AlignLeft);

    registerDialogs();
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

void frmMain::buildMenus()
{
    menus_ = named(new QMenuBar(this), QStringLiteral("menuBar"));
    QMenu* menu = nullptr;
    QString menuCaption;
    for (const MenuGate::Item& item : MenuGate::items()) {
        const QString caption = QString::fromLatin1(item.menu);
        if (!menu || caption != menuCaption) {
            menu = menus_->addMenu(caption);
            menuCaption = caption;
        }
        const QString control = QString::fromLatin1(item.control);
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(control);
        action->setShortcut(item.shortcut);
        connect(action, &QAction::triggered, this, [this, control] { gate_.trigger(control); });
    }
}

void frmMain::registerDialogs()
{
    setMenuTarget(QStringLiteral("nSetSound"),
                  [this] { OpenSoundDialog(console_.sound, console_.platform().fileChooser(), this); });
    setMenuTarget(QStringLiteral("nSetTitle"), [this] { frmTitle::showModal(console_.titles, this); });
    setMenuTarget(QStringLiteral("nViewNumber"), [this] { console_.views->views.nViewNumber_Click(this); });
    setMenuTarget(QStringLiteral("nViewDay"), [this] { console_.views->views.nViewDay_Click(this); });
    setMenuTarget(QStringLiteral("nViewMonth"), [this] { console_.views->views.nViewMonth_Click(this); });
    setMenuTarget(QStringLiteral("nMessage"), [this] { frmMsg::open(console_.dataDir(), this); });
    setMenuTarget(QStringLiteral("nAbout"), [this] { frmSplash::showModal(this); });
    setMenuTarget(QStringLiteral("nSetPrimaryGroup"), [this] {
        frmGroups dialog(console_.stores, this);
        dialog.exec();
    });
    setMenuTarget(QStringLiteral("nSetSecondGroup"), [this] {
        frmTable dialog(console_.stores, this);
        dialog.exec();
    });
    setMenuTarget(QStringLiteral("nSetStair"), [this] {
        frmStair dialog(console_.stores, this);
        dialog.exec();
    });
    setMenuTarget(QStringLiteral("nSetTime"), [this] {
        frmTime dialog(console_.serviceHours, console_.platform().fileChooser(), this);
        dialog.exec();
    });
    setMenuTarget(QStringLiteral("nSelectPort"), [this] {
        frmOptions dialog(console_.serial, console_.link, console_.platform().messageBoxes(), [this] { SetCommStatu(); },
                          this);
        dialog.exec();
    });
}

bool frmMain::setMenuTarget(const QString& item, std::function<void()> open)
{
    return gate_.setTarget(item, std::move(open));
}

QAction* frmMain::menuAction(const QString& item) const
{
    return menus_->findChild<QAction*>(item);
}

void frmMain::embedServicePanel(QWidget* panel)
{
    servicePanelSlot_->addWidget(panel);
}

QString frmMain::commStatusCaption(bool portOpen, int comPortIndex)
{
    const QString n = QString::number(comPortIndex + 1);
    return portOpen ? QStringLiteral("Pellwinch- Connected to COM") + n : QStringLiteral("Pellwinch - Disconnected COM") + n;
}

void frmMain::SetCommStatu()
{
    setWindowTitle(commStatusCaption(console_.link.PortIsOpen, console_.link.ComPortIndex));
}

void frmMain::refresh()
{
    const WindowState& w = console_.window;
    const DayRecords& day = console_.day;
    for (int i = 1; i <= CounterRows; ++i) {
        if (Check1_[i]->isChecked() != w.Check1[i])
            Check1_[i]->setChecked(w.Check1[i]);
    }
    for (int m = 0; m < 2; ++m) {
        if (chkMain_[m]->isChecked() != w.chkMain[m])
            chkMain_[m]->setChecked(w.chkMain[m]);
    }
    for (int k = 1; k <= KeyRows; ++k) {
        if (chkLock_[k]->isChecked() != bool(day.locks.chkLock[k]))
            chkLock_[k]->setChecked(day.locks.chkLock[k]);
    }
    // Only the shown keys and counters have counts.
    for (int k = 1; k <= kShownKeys; ++k)
        lblRemain_[k]->setText(QStringLiteral("PHÍM %1 : %2").arg(k).arg(day.WaitCount[k]));
    for (int c = 1; c <= kShownCounters; ++c)
        lblDone_[c]->setText(QString::number(day.ClosedCount[c]));
    lblSum_->setText(QString::number(day.ClosedTotal));
    if (optLock_->isChecked() != bool(day.locks.optLock))
        optLock_->setChecked(day.locks.optLock);
    cmdSelectCom_->setEnabled(w.cmdSelectComEnabled);
    panel_->refresh();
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
