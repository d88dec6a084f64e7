#pragma once

#include "BoardOptions.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class CallServer;
class ClipPlayer;
class QLabel;
class QMessageBox;

// What the board window needs from outside; tests replace the player and the clock.
struct BoardSetup
{
    BoardOptions options;
    ClipPlayer *player = nullptr; // taken over; null gives the real media player
    std::function<QDateTime()> now; // null gives the system clock
};

// The display board: picture column with clock, headers and the five call rows, the
// clip player right of it, and the running text along the bottom.
class frmPageUp : public QWidget
{
    Q_OBJECT
public:
    explicit frmPageUp(BoardSetup setup, QWidget *parent = nullptr);
    ~frmPageUp() override;

    // Shows a call in the bottom row, moving the older calls up one row.
    void ProcessStr(const QByteArray &stt, const QByteArray &soquay);
    void showCentred();

    // Timer handlers, public so that a test can step them.
    void trmShow_Timer();
    void trmRun_Timer();
    void trmBlink_Timer();
    void Command2_Click();

    QLabel *lblNumIn(int row) const { return lblNumIn_[size_t(row)]; }
    QLabel *lblTable(int row) const { return lblTable_[size_t(row)]; }
    QLabel *ImgCot() const { return ImgCot_; }
    QLabel *lblRun() const { return lblRun_; }
    QLabel *lblDate() const { return lblDate_; }
    QLabel *lblHour() const { return lblHour_; }
    QLabel *lblArrow() const { return lblArrow_; }
    QWidget *Wmp() const;
    CallServer *tcpServer() const { return tcpServer_; }
    const QTimer &TrmPageUp() const { return TrmPageUp_; }
    int videoNo() const { return VideoNo_; }
    float runLeftTwips() const { return runLeft_; }
    // The socket error box, once one was shown.
    QMessageBox *errorBox() const { return errorBox_; }

signals:
    // Ctrl+Q: the program ends at once.
    void endRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void buildControls();
    void showSocketError(int number);
    void hidePlayer();

    QString dir_;
    std::function<QDateTime()> now_;
    ClipPlayer *player_;
    CallServer *tcpServer_;
    quint16 port_;

    QLabel *ImgCot_ = nullptr;
    QLabel *lblRun_ = nullptr;
    QLabel *lblDate_ = nullptr;
    QLabel *lblHour_ = nullptr;
    QLabel *lblArrow_ = nullptr;
    std::array<QLabel *, 5> lblNumIn_{};
    std::array<QLabel *, 5> lblTable_{};
    QMessageBox *errorBox_ = nullptr;

    QTimer trmShow_, trmRun_, trmBlink_, TrmPageUp_;
    int VideoNo_ = 1;
    float runLeft_ = 0; // twips, in single precision as the layout steps it
};
