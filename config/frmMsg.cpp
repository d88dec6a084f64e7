#include "frmMsg.h"

#include "VniText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace {

const QStringList& colorKeys()
{
    static const QStringList keys = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Yellow")};
    return keys;
}

// The image list imlColor: a swatch of each colour.
QIcon swatch(const QColor& color)
{
    QPixmap pm(16, 16);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

std::optional<QRgb> colorOfFormat(const QTextCharFormat& f)
{
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return std::nullopt;
    return f.foreground().color().rgb();
}

// The colour of a box's selection: the typing colour when nothing is selected, the
// colour of the selected text when all of it has one, else none.
std::optional<QRgb> selectionColor(const QTextEdit* box)
{
    const QTextCursor cursor = box->textCursor();
    if (!cursor.hasSelection())
        return colorOfFormat(box->currentCharFormat());
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::optional<std::optional<QRgb>> found;
    for (QTextBlock b = box->document()->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() <= start || f.position() >= end)
                continue;
            const std::optional<QRgb> c = colorOfFormat(f.charFormat());
            if (found && *found != c)
                return std::nullopt;
            found = c;
        }
    }
    return found ? *found : std::nullopt;
}

constexpr int kF5 = Qt::Key_F5;

} // namespace

Rtf::Document messageDocumentOf(const QTextEdit* box)
{
    Rtf::Document doc;
    std::optional<QRgb> last;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        if (b != box->document()->begin())
            doc.append("\n", last);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QString text = f.text();
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.remove(QChar::ObjectReplacementCharacter);
            last = colorOfFormat(f.charFormat());
            doc.append(VniText::fromUnicode(text), last);
        }
    }
    return doc;
}

void showMessageDocument(QTextEdit* box, const Rtf::Document& document)
{
    box->clear();
    QTextCursor cursor(box->document());
    for (const Rtf::Run& run : document.runs) {
        QTextCharFormat format;
        if (run.color)
            format.setForeground(QColor::fromRgb(*run.color));
        cursor.insertText(VniText::toUnicode(run.text), format);
    }
    // The loaded box starts with its cursor at the beginning, as the control's load does.
    box->moveCursor(QTextCursor::Start);
}

const QColor& frmMsg::colorOf(const QString& key)
{
    static const QColor red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0);
    if (key == QLatin1String("Green"))
        return green;
    if (key == QLatin1String("Yellow"))
        return yellow;
    return red;
}

frmMsg* frmMsg::open(const QString& dataDir, QWidget* parent)
{
    static QPointer<frmMsg> current;
    if (!current) {
        current = new frmMsg(dataDir, parent);
        current->setAttribute(Qt::WA_DeleteOnClose);
    }
    current->show();
    current->raise();
    current->activateWindow();
    return current;
}

frmMsg::frmMsg(const QString& dataDir, QWidget* parent) : QDialog(parent), dataDir_(dataDir)
{
    setWindowTitle(QStringLiteral("Message"));
    setModal(false);
    auto* top = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("CÀI ĐẶT CÁC THÔNG TIN CỦA BẢNG HƯỚNG DẪN"), this);
    heading->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
    heading->setAlignment(Qt::AlignCenter);
    top->addWidget(heading);

    auto* grid = new QGridLayout;
    const QString labels[MessageFiles::kBoxes] = {QStringLiteral("LÚC KHỞI ĐỘNG"), QStringLiteral("LÚC VẮNG KHÁCH"),
                                                  QStringLiteral("KHI HẾT GIỜ GIAO DỊCH"), QString(), QString()};
    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        if (!labels[i].isEmpty())
            grid->addWidget(new QLabel(labels[i], this), i, 0);
        auto* box = new QTextEdit(this);
        box->setObjectName(QStringLiteral("rtfText_%1").arg(i));
        box->setAcceptRichText(false); // pasted text keeps only what the file can hold
        box->setMinimumWidth(420);
        box->setFixedHeight(56);
        box->installEventFilter(this);
        rtfText_[i] = box;
        grid->addWidget(box, i, 1);
    }
    top->addLayout(grid);

    auto* row = new QHBoxLayout;
    icbColor_ = new QComboBox(this);
    icbColor_->setObjectName(QStringLiteral("icbColor"));
    for (const QString& key : colorKeys())
        icbColor_->addItem(swatch(colorOf(key)), key, key);
    icbColor_->setCurrentIndex(0);
    row->addWidget(icbColor_);
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(QStringLiteral("&EXIT"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* b : {ok, exit}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &QWidget::close);
        row->addWidget(b);
    }
    top->addLayout(row);

    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        Rtf::Document doc;
        loadStatus_[i] = MessageFiles::load(dataDir_, i, &doc);
        showMessageDocument(rtfText_[i], doc);
        loaded_[i] = messageDocumentOf(rtfText_[i]);
        // Typing starts in red.
        rtfText_[i]->setTextColor(colorOf(QStringLiteral("Red")));
    }
    // Loading is not a change: only what the operator does afterwards counts.
    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        QTextEdit* box = rtfText_[i];
        connect(box, &QTextEdit::textChanged, this, [this, i] { rtfText_Change(i); });
        connect(box, &QTextEdit::selectionChanged, this, [this, i] { rtfText_SelChange(i); });
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, i] { rtfText_SelChange(i); });
    }
    connect(icbColor_, &QComboBox::activated, this, [this] { icbColor_Click(); });
}

frmMsg::~frmMsg() = default;

void frmMsg::rtfText_Change(int)
{
    MsgDirty = true;
}

void frmMsg::rtfText_SelChange(int i)
{
    if (const std::optional<QRgb> c = selectionColor(rtfText_[i])) {
        for (int k = 0; k < colorKeys().size(); ++k) {
            if (colorOf(colorKeys()[k]).rgb() == *c)
                icbColor_->setCurrentIndex(k);
        }
    }
    rtfText_[i]->setFocus();
    CurrentBox = qint16(i);
}

void frmMsg::rtfText_KeyUp(int i, int key)
{
    if (key == kF5) {
        // Red, Green, Yellow, then Red again.
        const int next = (icbColor_->currentIndex() + 1) % int(colorKeys().size());
        icbColor_->setCurrentIndex(next);
        setSelectionColor(i, colorOf(colorKeys()[next]));
    }
    rtfText_[i]->setFocus();
}

void frmMsg::icbColor_Click()
{
    setSelectionColor(CurrentBox, colorOf(icbColor_->currentData().toString()));
}

void frmMsg::setSelectionColor(int box, const QColor& color)
{
    if (box < 0 || box >= MessageFiles::kBoxes)
        return;
    rtfText_[box]->setTextColor(color);
}

bool frmMsg::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        if (watched != rtfText_[i])
            continue;
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty())
            rtfText_SelChange(i); // a typed character
        // A held key repeats its release too; only the real release counts, so F5
        // held down steps the colour once.
        else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            rtfText_KeyUp(i, static_cast<QKeyEvent*>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

void frmMsg::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmMsg::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmMsg::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    if (!MsgDirty)
        return;
    for (int i = 0; i < MessageFiles::kBoxes; ++i) {
        // Rewriting an untouched box would lose what the editor does not show (bold,
        // sizes, fonts, a text it could not read): its file stays as it is.
        const Rtf::Document shown = messageDocumentOf(rtfText_[i]);
        if (shown == loaded_[i] && loadStatus_[i] != MessageFiles::LoadStatus::Missing)
            continue;
        // A file that cannot be written is skipped; the others are still saved.
        MessageFiles::save(dataDir_, i, shown, loadStatus_[i]);
    }
}
