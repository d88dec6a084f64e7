// The main window's activation step, under the offscreen platform.
#include "../platform/TestApplication.h"
#include "Console.h"
#include "SimPlatform.h"
#include "frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the window system reports when it gives the focus to w (nullptr: to a
// window of another program).
bool activate(QWidget* w)
{
    QApplication::setActiveWindow(w);
    return QApplication::activeWindow() == w;
}

} // namespace

TEST(frmMainActivation, ClearsTheLocksAfterOwnWindowsNotAfterAnotherProgram)
{
    app();
    SimPlatform sim;
    Console console(sim, QString());
    frmMain window(console, QString());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(activate(&window));

    // First shown: the locks were cleared.
    console.day.locks.chkLock[2] = 1;
    // Back from a dialog of the program: cleared.
    {
        QDialog dialog(&window);
        dialog.show();
        ASSERT_TRUE(activate(&dialog));
        dialog.close();
    }
    ASSERT_TRUE(activate(&window));
    EXPECT_EQ(console.day.locks.chkLock[2], 0) << "back from the program's own dialog";

    // The program loses the focus to another program and gets it back: kept.
    console.day.locks.chkLock[2] = 1;
    ASSERT_TRUE(activate(nullptr));
    ASSERT_TRUE(activate(&window));
    EXPECT_EQ(console.day.locks.chkLock[2], 1) << "back from another program";

    // "Set / Reset" ticked: kept even after a dialog.
    console.day.locks.optLock = 1;
    {
        QDialog dialog(&window);
        dialog.show();
        ASSERT_TRUE(activate(&dialog));
    }
    ASSERT_TRUE(activate(&window));
    EXPECT_EQ(console.day.locks.chkLock[2], 1);
}
