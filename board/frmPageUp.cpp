#include "frmPageUp.h"

#include "BoardLayout.h"
#include "CallServer.h"
#include "ColumnPicture.h"
#include "MediaClipPlayer.h"
#include "PagesFiles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <optional>

using namespace BoardLayout;

namespace {
constexpr int kClipCount = 5;
constexpr float kRunStepTwips = 10;

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // missing and unreadable alike: the board starts all the same
    return file.readAll();
}

QFont boardFont(const char *family, double points)
{
    QFont font;
    // Liberation carries the Vietnamese letters and the metrics of the designed fonts.
    if (QByteArray(family) == "Arial")
        font.setFamilies({"Liberation Sans", "Arial"});
    else
        font.setFamilies({"Liberation Serif", "Times New Roman"});
    font.setBold(true);
    font.setPixelSize(pointsToPixels(points));
    return font;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A board label draws its one line of text with the baseline at its text line's top
// plus the board font's ascent, whatever the text holds. A plain label moves its
// baseline down when a letter comes from a fallback font with a taller ascent (the
// Vietnamese ones do), which pushes the bottom line's descenders out of the window.
class BoardLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A line break ends what one line of the board shows.
        QString line = text();
        const qsizetype end = line.indexOf(QRegularExpression("[\r\n]"));
        if (end >= 0)
            line.truncate(end);
        const QFontMetrics metrics(font());
        const QRect box = contentsRect();
        const int width = metrics.horizontalAdvance(line);
        int left = box.left();
        if (alignment() & Qt::AlignRight)
            left = box.right() + 1 - width;
        else if (alignment() & Qt::AlignHCenter)
            left = box.left() + (box.width() - width) / 2;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QPoint(left, box.top() + metrics.ascent()), line);
    }
};

QLabel *makeLabel(QWidget *parent, const TwipRect &place, const QString &text, const QFont &font,
                  const QColor &colour, Qt::Alignment alignment)
{
    auto *label = new BoardLabel(parent);
    label->setTextFormat(Qt::PlainText); // texts from files and the network are never markup
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    // Stacked Vietnamese tone marks (the acute over "Ố") rise above the font's ascent.
    // The box grows upward by that much, so the marks are not cut off while the text
    // line keeps its designed place: a margin pushing the text down would move the
    // baseline and cut the descenders of the bottom line off at the window's edge.
    const QFontMetrics metrics(font);
    const int rise = qMax(0, -metrics.tightBoundingRect(QString::fromUtf8("ỐẤỚ")).top() - metrics.ascent());
    label->setGeometry(toPixels(place).adjusted(0, -rise, 0, 0));
    label->setContentsMargins(0, rise, 0, 0);
    setTextColour(label, colour);
    label->setText(text);
    return label;
}
}

frmPageUp::frmPageUp(BoardSetup setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , dir_(setup.options.dir)
    , now_(setup.now ? setup.now : [] { return QDateTime::currentDateTime(); })
    , player_(setup.player ? setup.player : new MediaClipPlayer)
    , tcpServer_(new CallServer(setup.options.allowed, this))
    , port_(setup.options.port)
{
    player_->setParent(this);
    setWindowTitle("PageUp");
    setFixedSize(toPixels(kInnerWidth), toPixels(kInnerHeight));
    setFont(boardFont("Arial", 60));
    buildControls();

    connect(player_, &ClipPlayer::endOfStream, this, &frmPageUp::hidePlayer);
    connect(player_, &ClipPlayer::failed, this, &frmPageUp::hidePlayer);
    connect(tcpServer_, &CallServer::callReceived, this, &frmPageUp::ProcessStr);
    connect(tcpServer_, &CallServer::socketError, this, &frmPageUp::showSocketError);

    trmShow_.setInterval(1000);
    trmRun_.setInterval(200);
    trmBlink_.setInterval(500);
    connect(&trmShow_, &QTimer::timeout, this, &frmPageUp::trmShow_Timer);
    connect(&trmRun_, &QTimer::timeout, this, &frmPageUp::trmRun_Timer);
    connect(&trmBlink_, &QTimer::timeout, this, &frmPageUp::trmBlink_Timer);
    connect(&TrmPageUp_, &QTimer::timeout, this, &frmPageUp::Command2_Click);

    // Ctrl+Q must work whichever widget of the board has the focus.
    qApp->installEventFilter(this);

    Form_Load();
    trmShow_.start();
    trmRun_.start();
    trmBlink_.start();
}

frmPageUp::~frmPageUp()
{
    qApp->removeEventFilter(this);
    // The socket closes with the window; the player goes before the view it draws on.
    tcpServer_->Close();
    delete player_;
}

void frmPageUp::buildControls()
{
    ImgCot_ = new QLabel(this);
    ImgCot_->setGeometry(toPixels(kImgCot));
    ImgCot_->setScaledContents(true);
    ImgCot_->setPixmap(QPixmap::fromImage(builtInColumnPicture()));

    const QColor darkGreen(0, 128, 0), red(255, 0, 0), blue(0, 0, 255);
    const QFont headerFont = boardFont("Times New Roman", 14.25);
    makeLabel(this, kLblDatet, QString::fromUtf8("NGÀY"), headerFont, darkGreen, Qt::AlignHCenter);
    makeLabel(this, kLblHourt, QString::fromUtf8("GIỜ"), headerFont, darkGreen, Qt::AlignHCenter);
    lblDate_ = makeLabel(this, kLblDate, QString(), boardFont("Arial", 16), red, Qt::AlignLeft);
    lblHour_ = makeLabel(this, kLblHour, QString(), boardFont("Arial", 16), red, Qt::AlignRight);
    const QFont columnFont = boardFont("Arial", 21.75);
    makeLabel(this, kLblSTT, QString::fromUtf8("SỐ STT"), columnFont, blue, Qt::AlignLeft);
    makeLabel(this, kLblSoQuay, QString::fromUtf8("QUẦY"), columnFont, blue, Qt::AlignRight);

    const QFont rowFont = boardFont("Arial", 45);
    for (int row = 0; row < kRows; ++row) {
        lblNumIn_[size_t(row)] = makeLabel(this, numInRect(row), "----", rowFont, rowColour(row), Qt::AlignLeft);
        lblTable_[size_t(row)] = makeLabel(this, tableRect(row), "--", rowFont, rowColour(row), Qt::AlignRight);
    }

    lblArrow_ = new QLabel(this);
    lblArrow_->setGeometry(toPixels(kLblArrow));
    lblArrow_->setAutoFillBackground(true);
    QPalette arrowPalette = lblArrow_->palette();
    arrowPalette.setColor(QPalette::Window, kPanelGrey);
    lblArrow_->setPalette(arrowPalette);

    lblRun_ = makeLabel(this, kLblRun, "UniLabel", boardFont("Times New Roman", 60), QColor(128, 0, 0), Qt::AlignLeft);

    QWidget *view = player_->view();
    view->setParent(this);
    view->hide();
}

QWidget *frmPageUp::Wmp() const { return player_->view(); }

void frmPageUp::Form_Load()
{
    const QString pages = dir_ + "/pages/";
    if (const auto bytes = readFile(pages + "pennor.jpg")) {
        QPixmap picture;
        if (picture.loadFromData(*bytes))
            ImgCot_->setPixmap(picture);
    }
    VideoNo_ = 1;
    if (const auto bytes = readFile(pages + "title.txt")) {
        if (const auto text = runningTextFromTitle(*bytes))
            lblRun_->setText(*text);
    }
    if (const auto bytes = readFile(pages + "delay.txt")) {
        if (const auto seconds = pageDelayFromFile(*bytes)) {
            TrmPageUp_.setInterval(*seconds * 1000);
            // A delay of 0 means the rotation never runs.
            if (*seconds > 0)
                TrmPageUp_.start();
        }
    }
    // The running text is as wide as its text and starts just beyond the right edge.
    lblRun_->adjustSize();
    runLeft_ = kInnerWidth;
    lblRun_->move(toPixels(runLeft_), lblRun_->y());

    // The player has the area right of the picture column, placed within the window.
    Wmp()->setGeometry(QRect(toPixels(kImgCot.width), toPixels(kWmp.top), toPixels(kWmp.width), toPixels(kWmp.height)));
    Wmp()->hide();

    trmShow_Timer();
    tcpServer_->Listen(port_);
}

void frmPageUp::showCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
}

void frmPageUp::ProcessStr(const QByteArray &stt, const QByteArray &soquay)
{
    for (int row = 0; row + 1 < kRows; ++row) {
        lblNumIn_[size_t(row)]->setText(lblNumIn_[size_t(row) + 1]->text());
        lblTable_[size_t(row)]->setText(lblTable_[size_t(row) + 1]->text());
    }
    lblNumIn_[kRows - 1]->setText(decodeCodePageText(stt));
    lblTable_[kRows - 1]->setText(decodeCodePageText(soquay));
}

void frmPageUp::trmShow_Timer()
{
    const QDateTime now = now_();
    lblHour_->setText(now.toString("HH:mm:ss"));
    lblDate_->setText(now.toString("dd-MM-yy"));
}

void frmPageUp::trmRun_Timer()
{
    runLeft_ -= kRunStepTwips;
    if (runLeft_ + float(lblRun_->width() * kTwipsPerPixel) <= 0)
        runLeft_ = kInnerWidth; // wholly gone on the left: enter again from the right
    lblRun_->move(toPixels(runLeft_), lblRun_->y());
}

void frmPageUp::trmBlink_Timer() { lblArrow_->setHidden(!lblArrow_->isHidden()); }

void frmPageUp::Command2_Click()
{
    if (player_->isPlaying())
        return; // the same clip number is tried at the next tick
    // A missing clip is skipped; the rotation waits only when no clip is there at all.
    for (int tried = 0; tried < kClipCount; ++tried) {
        const QString path = dir_ + "/VIDEOS/" + QString::number(VideoNo_) + ".mp4";
        VideoNo_ = VideoNo_ % kClipCount + 1; // a clip that fails to open still advances
        if (!QFileInfo(path).isFile())
            continue;
        player_->close();
        // Seen while it plays, over the area right of the column; hidden again at its end.
        Wmp()->show();
        Wmp()->raise();
        player_->open(path);
        return;
    }
}

void frmPageUp::hidePlayer() { Wmp()->hide(); }

void frmPageUp::showSocketError(int number)
{
    // One box, reused and never modal, so receives never queue up behind it.
    if (!errorBox_) {
        errorBox_ = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString(),
                                    QMessageBox::Ok, this);
        errorBox_->setWindowModality(Qt::NonModal);
        errorBox_->setTextFormat(Qt::PlainText);
    }
    errorBox_->setText(QString("Error +%1 !").arg(number));
    errorBox_->show();
    errorBox_->raise();
}

bool frmPageUp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl alone: Ctrl+Shift+Q, Ctrl+Alt+Q and the rest do nothing.
        if (key->key() == Qt::Key_Q && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            emit endRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
