#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// One application for the whole run, created on first use and never destroyed:
// Qt's own statics may go first at exit. Named as the console, whose message
// boxes carry the application's name.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "ostrel";
    static char* argv[] = {name, nullptr};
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

// A click near the left edge, where check boxes and options have their mark.
inline void click(QWidget* parent, const QString& name)
{
    if (auto* b = child<QAbstractButton>(parent, name))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}
