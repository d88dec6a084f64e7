#pragma once
#include <QDialog>

class QLabel;

// The about box: borderless, centred on the screen, the maker's company, e-mail and
// telephone lines in a frame. A click anywhere on it closes it; no key does.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    // Help > About and the main window's small picture: the box, modally.
    static void showModal(QWidget* parent);

    QLabel* Label3 = nullptr; // company, in red
    QLabel* Label4 = nullptr; // telephone
    QLabel* Label5 = nullptr; // e-mail

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
