#include "Console.h"
#include "DailyReport.h"
#include "MenuGate.h"
#include "SimPlatform.h"
#include "frmMain.h"
#include "../platform/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The menu items whose dialog opens only after the settings password.
const QStringList kPasswordItems = {"nSetPrimaryGroup", "nSetSecondGroup", "nSetSound",
                                    "nSetTitle",        "nSetStair",       "nSelectPort"};
// The twelve items that open something.
const QStringList kDialogItems = {"nSetPrimaryGroup", "nSetSecondGroup", "nSetSound", "nViewNumber",
                                  "nViewDay",         "nViewMonth",      "nMessage",  "nSetTitle",
                                  "nSetStair",        "nSetTime",        "nSelectPort", "nAbout"};

} // namespace

// The gate with recording stand-ins for the prompt and the dialogs.
TEST(MenuGate, PasswordItemsOpenOnlyAfterTheRightPassword)
{
    enum class Answer { Right, Wrong, Closed };
    for (const Answer answer : {Answer::Right, Answer::Wrong, Answer::Closed}) {
        bool PasswordOK = true; // left over from an earlier prompt
        QStringList log;
        MenuGate gate(PasswordOK, [&] {
            log << "prompt";
            // The prompt clears the flag when it opens and sets it for the right password.
            PasswordOK = false;
            if (answer == Answer::Right)
                PasswordOK = true;
        });
        for (const QString& item : kDialogItems)
            ASSERT_TRUE(gate.setTarget(item, [&log, item] { log << item; }));
        for (const QString& item : kDialogItems) {
            log.clear();
            gate.trigger(item);
            QStringList expected;
            if (kPasswordItems.contains(item))
                expected << "prompt";
            if (!kPasswordItems.contains(item) || answer == Answer::Right)
                expected << item;
            EXPECT_EQ(log, expected) << item.toStdString() << " answer " << int(answer);
        }
    }
}

TEST(MenuGate, TableHoldsEveryItemInMenuBarOrder)
{
    QStringList rows;
    for (const MenuGate::Item& i : MenuGate::items())
        rows << QStringLiteral("%1/%2/%3/%4/%5")
                    .arg(i.menu, i.control, i.caption, i.shortcut.toString(), i.password ? "pw" : "-");
    const QStringList expected = {
        "Set&Group/nSetPrimaryGroup/SetPrimaryGroup//pw",
        "Set&Group/nSetSecondGroup/SetSecondGroup//pw",
        "&Sound/nSetSound/Set Sound//pw",
        "&View/nViewNumber/View Number/Ctrl+N/-",
        "&View/nViewDay/View Day/Ctrl+D/-",
        "&View/nViewMonth/View Month/Ctrl+M/-",
        "&Message/nMessage/Set Message//-",
        "&Message/nSetTitle/SetTitle//pw",
        "&Configs/nSetStair/Set Floor//pw",
        "&Configs/nSetTime/Set Times//-",
        "&Configs/nSelectPort/Select Port//pw",
        QStringLiteral("&Help/nContactMe/%1//-").arg(MenuGate::find("nContactMe")->caption),
        QStringLiteral("&Help/nTel/%1//-").arg(MenuGate::find("nTel")->caption),
        QStringLiteral("&Help/nWeb/%1//-").arg(MenuGate::find("nWeb")->caption),
        "&Help/nAbout/About//-",
    };
    EXPECT_EQ(rows, expected);
}

TEST(MenuGate, ItemsWithoutATargetDoNothingAndUnknownNamesAreRefused)
{
    bool ok = false;
    int prompts = 0;
    MenuGate gate(ok, [&] { ++prompts; });
    for (const MenuGate::Item& i : MenuGate::items())
        gate.trigger(QString::fromLatin1(i.control));
    EXPECT_EQ(prompts, 0);
    EXPECT_FALSE(gate.setTarget("nNoSuchItem", [] {}));
    // A later registration replaces the earlier one.
    QString opened;
    gate.setTarget("nAbout", [&] { opened = "first"; });
    gate.setTarget("nAbout", [&] { opened = "second"; });
    gate.trigger("nAbout");
    EXPECT_EQ(opened, "second");
}

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        sim.simClock().wallAtZero = QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0));
        console = std::make_unique<Console>(sim, dir.path());
        window = std::make_unique<frmMain>(*console, dir.path());
    }
    QString text(const QString& name) { return child<QLabel>(window.get(), name)->text(); }

    QTemporaryDir dir;
    SimPlatform sim;
    std::unique_ptr<Console> console;
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(MainWindow, MenusInOrderWithShortcutsAndTheGate)
{
    QStringList titles;
    for (QAction* a : window->findChild<QMenuBar*>("menuBar")->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Set&Group", "&Sound", "&View", "&Message", "&Configs", "&Help"}));
    for (const MenuGate::Item& i : MenuGate::items()) {
        QAction* a = window->menuAction(QString::fromLatin1(i.control));
        ASSERT_NE(a, nullptr) << i.control;
        EXPECT_EQ(a->text(), i.caption);
        EXPECT_EQ(a->shortcut(), i.shortcut);
    }
    // Every item that opens something is wired; the three Help texts open nothing.
    for (const char* item : {"nSetPrimaryGroup", "nSetSecondGroup", "nSetSound", "nViewNumber", "nViewDay", "nViewMonth",
                             "nMessage", "nSetTitle", "nSetStair", "nSetTime", "nSelectPort", "nAbout"})
        EXPECT_TRUE(window->menuGate().hasTarget(item)) << item;
    for (const char* item : {"nContactMe", "nTel", "nWeb"})
        EXPECT_FALSE(window->menuGate().hasTarget(item)) << item;

    // A menu click goes through the gate: a refused prompt opens nothing.
    int prompts = 0;
    window->menuGate().setPrompt([&] { ++prompts; });
    QStringList opened;
    ASSERT_TRUE(window->setMenuTarget("nSetSound", [&] { opened << "sound"; }));
    ASSERT_TRUE(window->setMenuTarget("nViewDay", [&] { opened << "day"; }));
    window->menuAction("nSetSound")->trigger();
    window->menuAction("nViewDay")->trigger();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(opened, QStringList{"day"});
}

TEST_F(MainWindow, WiredItemsOpenTheirDialogsModally)
{
    window->menuGate().setPrompt([this] { console->password.PasswordOK = true; });
    const std::pair<const char*, const char*> cases[] = {
        {"nSetPrimaryGroup", "Groups"}, {"nSetSecondGroup", "SecondGroup"}, {"nSetStair", "Floor"},
        {"nSetTime", "Set Time "},      {"nSelectPort", "Options"},     {"nSetTitle", "TITLE"},
        {"nSetSound", "Set Sounds"},    {"nViewNumber", "Enumeration"}, {"nViewDay", "Enumeration for Day"},
        {"nViewMonth", "Enumeration for Month"},
    };
    for (const auto& [item, title] : cases) {
        QString seen;
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = modal->windowTitle();
                modal->close();
            }
        });
        window->menuAction(item)->trigger();
        EXPECT_EQ(seen, title) << item;
    }
}

TEST_F(MainWindow, ThePasswordPromptGuardsTheRealMenu)
{
    console->password.change("pw");
    int opened = 0;
    window->setMenuTarget("nSelectPort", [&] { ++opened; });
    for (const char* entry : {"wrong", "pw"}) {
        QTimer::singleShot(0, [&] {
            QWidget* prompt = QApplication::activeModalWidget();
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->windowTitle(), "Enter your password");
            // A wrong entry keeps the prompt open: close it as the operator would.
            auto* box = prompt->findChild<QLineEdit*>("txtPassword");
            box->setText(QString::fromLatin1(entry));
            QMetaObject::invokeMethod(box, "returnPressed");
            if (prompt->isVisible())
                prompt->close();
        });
        window->menuAction("nSelectPort")->trigger();
    }
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sim.simBoxes().shown, QStringList{"ostrel|Incorrect Password"});
}

TEST_F(MainWindow, CountTimerLabels)
{
    DayLists& lists = console->day.lists;
    // Key 2: three waiting, one taken.
    for (int j = 1; j <= 3; ++j)
        lists.KeyNums[2].setStatus(j, NumList::Waiting);
    lists.KeyNums[2].setStatus(4, NumList::Closed);
    // Counter 4: four finished and one transferred away, both closed; one called.
    for (int j = 1; j <= 5; ++j)
        lists.TableNums[4].setStatus(j, NumList::Closed);
    lists.TableNums[4].setStatus(6, NumList::Called);
    lists.TableNums[11].setStatus(1, NumList::Closed);
    // Key 6 full: the counts never wrap.
    for (int j = 1; j <= NumList::Slots; ++j)
        lists.KeyNums[6].setStatus(j, NumList::Waiting);

    sim.advance(2000);
    EXPECT_EQ(text("lblRemain_2"), "PHÍM 2 : 3");
    EXPECT_EQ(console->day.WaitCount[2], 3);
    EXPECT_EQ(console->day.DoneCount[2], 1);
    EXPECT_EQ(text("lblRemain_1"), "PHÍM 1 : 0");
    EXPECT_EQ(text("lblRemain_6"), "PHÍM 6 : 999");
    EXPECT_EQ(console->day.WaitCount[6], 999);
    EXPECT_EQ(text("lblDone_4"), "5");
    EXPECT_EQ(text("lblDone_11"), "1");
    EXPECT_EQ(text("lblSum"), "6");
    EXPECT_EQ(text("lblRemain_7"), "") << "keys beyond the shown ones are not touched";
    EXPECT_EQ(text("lblDone_16"), "");
}

TEST_F(MainWindow, CountTimerStopsDuringItsTickAndKeepsSoundIdle)
{
    std::vector<bool> activeDuring;
    console->onChanged = [&] { activeDuring.push_back(console->tmrACK->isActive()); };
    console->soundMain.SoundQueue[1].Pending = 1;
    sim.advance(2500);
    EXPECT_FALSE(console->SoundIdle);
    console->soundMain.SoundQueue[1].Pending = 0;
    sim.advance(2000);
    EXPECT_TRUE(console->SoundIdle);
    EXPECT_EQ(activeDuring, (std::vector<bool>{false, false}));
    EXPECT_TRUE(console->tmrACK->isActive());
    EXPECT_EQ(console->tmrACK->interval(), 2000);
}

TEST_F(MainWindow, SetCommStatuCaptions)
{
    EXPECT_EQ(window->windowTitle(), "Halvern CO.");
    console->link.ComPortIndex = 2;
    ASSERT_TRUE(console->serial.OpenComPort());
    window->SetCommStatu();
    EXPECT_EQ(window->windowTitle(), "Pellwinch- Connected to COM3");
    console->serial.CloseComPort();
    window->SetCommStatu();
    EXPECT_EQ(window->windowTitle(), "Pellwinch - Disconnected COM3");
}

TEST_F(MainWindow, LayoutShowsTheCaptionsAndHidesTheSpareRows)
{
    window->show();
    window->resize(window->sizeHint());
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString png = QDir(QCoreApplication::applicationDirPath()).filePath("frmMain.png");
    EXPECT_TRUE(shot.save(png)) << png.toStdString();

    // Each caption is shown inside the picture, with ink where it stands.
    QStringList visible;
    for (int i = 1; i <= 15; ++i)
        visible << QStringLiteral("lblTable_%1").arg(i);
    visible << "lblMain_0" << "Label5_0" << "Label6_0" << "Label6_1" << "Label6_2" << "Label6_4" << "Label6_5"
            << "lblTotal" << "lblSum" << "optLock" << "Command4" << "cmdStop" << "cmdReset" << "cmdSelectCom"
            << "cmdStopSnd" << "cmdExit" << "imgTitle";
    QList<QRect> taken;
    for (const QString& name : visible) {
        QWidget* w = child<QWidget>(window.get(), name);
        if (!w)
            continue;
        EXPECT_TRUE(w->isVisible()) << name.toStdString();
        const QRect r(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(shot.rect().contains(r)) << name.toStdString();
        QSet<QRgb> colours;
        for (int y = r.top(); y <= r.bottom() && colours.size() < 2; ++y)
            for (int x = r.left(); x <= r.right() && colours.size() < 2; ++x)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 2) << name.toStdString() << " shows nothing";
        for (const QRect& other : taken)
            EXPECT_FALSE(r.intersects(other)) << name.toStdString() << " overlaps another caption";
        taken << r;
    }
    // The disabled "." stands in the window's top left corner, before every caption.
    QWidget* dot = child<QWidget>(window.get(), "Label2");
    ASSERT_TRUE(dot && dot->isVisible());
    const QPoint corner = dot->mapTo(window.get(), QPoint(0, 0));
    for (const QString& name : visible) {
        const QPoint at = child<QWidget>(window.get(), name)->mapTo(window.get(), QPoint(0, 0));
        EXPECT_LE(corner.x(), at.x()) << name.toStdString();
        EXPECT_LE(corner.y(), at.y()) << name.toStdString();
    }
    const std::pair<const char*, const char*> captions[] = {
        {"lblTable_1", "BÀN 1"},   {"lblTable_15", "BÀN 15"},        {"lblMain_0", "BÀN PHÍM 1"},
        {"Label5_0", "SỐ NGƯỜI ĐỢI"}, {"Label6_2", "KHÓA PHÍM VÀO"}, {"Label6_5", "ĐÃ DUYỆT"},
        {"lblTotal", "TỔNG CỘNG : "}, {"lblSum", "0"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(text(name), QString::fromUtf8(caption)) << name;
    EXPECT_EQ(child<QPushButton>(window.get(), "cmdStopSnd")->text(), "S&top Sound");
    EXPECT_EQ(child<QCheckBox>(window.get(), "optLock")->text(), "Set / Reset");
    EXPECT_EQ(child<QCheckBox>(window.get(), "Check1_1")->text(), "chkTable");

    for (const char* hidden : {"lblTable_16", "lblDone_49", "Check1_30", "lblMain_1", "chkMain_1", "lblRemain_7",
                               "chkLock_18"})
        EXPECT_FALSE(child<QWidget>(window.get(), hidden)->isVisible()) << hidden;
    EXPECT_EQ(window->findChildren<QLabel*>(QRegularExpression("^Label6_")).size(), 5);
}

TEST_F(MainWindow, WindowShowsTheEnginesLocksAndTicks)
{
    console->day.locks.chkLock[3] = 1;
    console->window.Check1[15] = true;
    console->window.chkMain[0] = true;
    window->refresh();
    EXPECT_TRUE(child<QCheckBox>(window.get(), "chkLock_3")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window.get(), "Check1_15")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(window.get(), "chkMain_0")->isChecked());
    child<QCheckBox>(window.get(), "chkLock_5")->setChecked(true);
    EXPECT_EQ(console->day.locks.chkLock[5], 1) << "a lock set in the window is engine state";
}

TEST(StartUp, PlainPasswordOfAnOlderSettingsFileIsHashedAtStart)
{
    SimPlatform sim;
    QTemporaryDir dir;
    sim.simSettings().values = {{"Password/Now", "Secret"}};
    Console console(sim, dir.path());
    sim.schedule(100, [&] { console.cmdExit_Click(); });
    console.Main();
    for (const QString& v : sim.simSettings().values)
        EXPECT_FALSE(v.contains("Secret"));
    EXPECT_TRUE(console.password.matches("Secret"));
}
