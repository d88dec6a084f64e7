#pragma once
#include <QApplication>

// The widget tests' application, created once for the whole test program.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "ostrel";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}
