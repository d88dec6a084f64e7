#include "frmTime.h"

#include "FileChooser.h"
#include "ServiceHours.h"
#include "ServiceHoursStore.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* colouredLabel(const QString& text, const char* colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)));
    return l;
}

// "SET TIME " twice, pink over red and slightly offset.
QWidget* titleWidget(QWidget* parent)
{
    auto* box = new QWidget(parent);
    const QString text = QStringLiteral("SET TIME ");
    auto* shadow = colouredLabel(text, "red", box);
    auto* front = colouredLabel(text, "#ff80c0", box);
    QFont f = front->font();
    f.setPointSize(f.pointSize() * 2);
    shadow->setFont(f);
    front->setFont(f);
    shadow->adjustSize();
    front->adjustSize();
    shadow->move(2, 2);
    front->move(0, 0);
    front->raise();
    box->setFixedSize(front->width() + 2, front->height() + 2);
    return box;
}

} // namespace

frmTime::frmTime(ServiceHoursStore& store, FileChooser& chooser, QWidget* parent)
    : QDialog(parent), store_(store), chooser_(chooser), hours_(&store.hours())
{
    setWindowTitle(QStringLiteral("Set Time "));

    auto* grid = new QGridLayout;
    // One row per time: label, box, then the box's slot buttons.
    auto addTime = [&](int row, int col, const QString& label, QLineEdit* box, int slot) {
        grid->addWidget(new QLabel(label, this), row, col);
        grid->addWidget(box, row, col + 1);
        play_[slot] = new QPushButton(QStringLiteral("Play"), this);
        sound_[slot] = new QPushButton(QStringLiteral("Browse.."), this);
        // No button takes Enter: a keystroke in a box should not start a sound.
        play_[slot]->setAutoDefault(false);
        sound_[slot]->setAutoDefault(false);
        grid->addWidget(play_[slot], row, col + 2);
        grid->addWidget(sound_[slot], row, col + 3);
        connect(play_[slot], &QPushButton::clicked, this, [this, slot] { cmdPlay_Click(slot); });
        connect(sound_[slot], &QPushButton::clicked, this, [this, slot] { cmdSound_Click(slot); });
    };
    for (int i = 0; i < 3; ++i)
        begin_[i] = timeBox(i, true);
    end0_ = timeBox(0, false);

    grid->addWidget(colouredLabel(QStringLiteral("SPARE TIME:"), "red", this), 0, 0);
    addTime(0, 1, QStringLiteral("Begin Time:"), begin_[0], 0);
    addTime(0, 5, QStringLiteral("End Time:"), end0_, 1);
    addTime(1, 1, QStringLiteral("On Time:"), begin_[1], 2);
    addTime(2, 1, QStringLiteral("Off Time:"), begin_[2], 3);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    for (QPushButton* b : {ok_, cancel_, apply_})
        b->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &frmTime::cmdOK_Click);
    connect(cancel_, &QPushButton::clicked, this, &frmTime::cmdCancel_Click);
    connect(apply_, &QPushButton::clicked, this, &frmTime::cmdApply_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);

    auto* top = new QVBoxLayout(this);
    top->addWidget(titleWidget(this), 0, Qt::AlignHCenter);
    top->addLayout(grid);
    top->addLayout(buttons);

    // Tab through the rows as they read: each time box, then its slot's buttons.
    QWidget* order[] = {begin_[0], play_[0], sound_[0], end0_,     play_[1], sound_[1], begin_[1], play_[2],
                        sound_[2], begin_[2], play_[3], sound_[3], ok_,      cancel_,   apply_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    begin_[0]->setFocus();

    showValues();
    adjustSize();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

frmTime::~frmTime() = default;

QLineEdit* frmTime::timeBox(int row, bool isBegin)
{
    auto* box = new QLineEdit(this);
    // A double quote would cut the value when the file is read back.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"\\r\\n]*")), box));
    connect(box, &QLineEdit::textEdited, this, [this, row, isBegin](const QString& text) {
        if (!hours_)
            return;
        const QByteArray bytes = QFile::encodeName(text);
        if (isBegin)
            hours_->setTxtBeginTime(row, bytes);
        else
            hours_->setTxtEndTime(row, bytes);
    });
    return box;
}

void frmTime::showValues()
{
    if (!hours_)
        return;
    for (int i = 0; i < 3; ++i)
        begin_[i]->setText(QFile::decodeName(hours_->txtBeginTime(i)));
    end0_->setText(QFile::decodeName(hours_->txtEndTime(0)));
    // Resting the pointer on Play shows the slot's file.
    for (int slot = 0; slot < ServiceHours::Slots; ++slot)
        play_[slot]->setToolTip(QFile::decodeName(hours_->playFile(slot)));
}

QStringList frmTime::soundFileFilters()
{
    return {QStringLiteral("All files (*)"), QStringLiteral("Wave files (*.wav)")};
}

void frmTime::cmdOK_Click()
{
    store_.SaveTimes();
    accept();
}

void frmTime::cmdCancel_Click()
{
    reject();
}

void frmTime::cmdApply_Click()
{
    // A failed write keeps the typed values on screen rather than showing the old
    // file's, so the operator can try again.
    if (store_.SaveTimes()) {
        store_.LoadTimes();
        showValues();
    }
}

void frmTime::cmdPlay_Click(int slot)
{
    store_.cmdPlay_Click(slot);
}

void frmTime::cmdSound_Click(int slot)
{
    if (!hours_ || slot < 0 || slot >= ServiceHours::Slots)
        return;
    // Cancel gives the empty path, which clears the slot. A path the file cannot
    // hold is refused and the slot keeps its file.
    const QString chosen = chooser_.openFile(this, soundFileFilters(), 0);
    if (hours_->setPlayFile(slot, QFile::encodeName(chosen)))
        play_[slot]->setToolTip(chosen);
}

void frmTime::done(int result)
{
    QDialog::done(result);
    // Closed by OK, Cancel, Escape or the close box: the next use reads the file again.
    hours_ = nullptr;
    store_.close();
}
