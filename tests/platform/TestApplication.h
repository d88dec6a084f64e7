#pragma once
#include <QApplication>

// One application for the whole run, never destroyed: Qt's own statics may go
// first at exit.
inline void ensureTestApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    Q_UNUSED(a);
}
