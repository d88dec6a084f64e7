#include "frmSplash.h"

#include "AboutTexts.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    auto* outer = new QVBoxLayout(this);
    auto* Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(2);
    outer->addWidget(Shape1);
    auto* lines = new QVBoxLayout(Shape1);
    lines->setContentsMargins(24, 16, 24, 16);
    Label3 = new QLabel(AboutTexts::company(), Shape1);
    Label3->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
    Label5 = new QLabel(AboutTexts::email(), Shape1);
    Label4 = new QLabel(AboutTexts::telephone(), Shape1);
    for (QLabel* l : {Label3, Label5, Label4}) {
        l->setAlignment(Qt::AlignCenter);
        // A click on a line reaches the box, which closes.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(l);
    }
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void frmSplash::showModal(QWidget* parent)
{
    frmSplash box(parent);
    box.exec();
}

void frmSplash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r = frameGeometry();
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    // No key closes the box, Esc included.
    event->accept();
}
