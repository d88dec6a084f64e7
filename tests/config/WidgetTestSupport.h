#pragma once
#include <QApplication>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// The one application object of a widget test program, created on first use.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it during exit handlers crashes.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A named child widget; a missing one fails the test.
template <typename W>
W* child(QWidget* parent, const QString& name)
{
    W* w = parent->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}
