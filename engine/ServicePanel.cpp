#include "ServicePanel.h"

#include "CallAnnouncer.h"
#include "Console.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "WholeNumber.h"
#include "frmSplash.h"
#include "AboutTexts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// A service key that issues tickets: 1 to 6.
std::optional<int> ticketKeyOf(const QLineEdit* box)
{
    const std::optional<int> key = readWholeNumber(box->text().toLatin1());
    if (!key || *key < 1 || *key > 6)
        return std::nullopt;
    return key;
}

bool allDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

QPixmap builtInPicture()
{
    QPixmap pm(24, 24);
    pm.fill(QColor(0, 64, 160));
    QPainter p(&pm);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("H"));
    return pm;
}

} // namespace

QString ServicePanel::monitorText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // STX shows as ␂, ETX as ␃: the frames stay readable.
        out += b < 0x20 ? QChar(char16_t(0x2400 + b)) : QChar::fromLatin1(ch);
    }
    return out;
}

ServicePanel::ServicePanel(Console& console, QWidget* parent) : QWidget(parent), console_(console)
{
    setObjectName(QStringLiteral("ServicePanel"));
    Label2 = new QLabel(QStringLiteral("."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setEnabled(false); // takes no clicks
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(builtInPicture());
    Image1->setCursor(Qt::PointingHandCursor);
    Label1 = new QLabel(AboutTexts::telephone(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);
    Image1->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("Test"), this);
    cmdAskCPU = new QPushButton(QStringLiteral("ASK CPU"), this);
    Command2 = new QPushButton(QStringLiteral("New So IN"), this);
    cmdPrint1 = new QPushButton(QStringLiteral("Emergy"), this);
    Text1 = new QLineEdit(QStringLiteral("Text1"), this);
    Text3 = new QLineEdit(QStringLiteral("Text3"), this);
    Text5 = new QLineEdit(QStringLiteral("1"), this);
    Text7 = new QLineEdit(QStringLiteral("1"), this);
    const std::pair<QWidget*, const char*> names[] = {
        {Command1, "Command1"}, {cmdAskCPU, "cmdAskCPU"}, {Command2, "Command2"}, {cmdPrint1, "cmdPrint1"},
        {Text1, "Text1"},       {Text3, "Text3"},         {Text5, "Text5"},       {Text7, "Text7"},
    };
    for (const auto& [w, name] : names) {
        w->setObjectName(QString::fromLatin1(name));
        w->setVisible(false);
    }
    // The monitors show the engine's bytes; typing in them changes nothing.
    Text1->setReadOnly(true);
    Text3->setReadOnly(true);
    for (QPushButton* b : {Command1, cmdAskCPU, Command2, cmdPrint1})
        b->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdAskCPU, &QPushButton::clicked, this, [this] { cmdAskCPU_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(cmdPrint1, &QPushButton::clicked, this, [this] { cmdPrint1_Click(); });

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(Label2);
    head->addStretch();
    head->addWidget(Image1);
    top->addLayout(head);
    auto* grid = new QGridLayout;
    grid->addWidget(Text1, 0, 0, 1, 3);
    grid->addWidget(Text3, 1, 0, 1, 3);
    grid->addWidget(Text5, 2, 0);
    grid->addWidget(cmdAskCPU, 2, 1);
    grid->addWidget(Command1, 2, 2);
    grid->addWidget(Text7, 3, 0);
    grid->addWidget(Command2, 3, 1);
    grid->addWidget(cmdPrint1, 3, 2);
    top->addLayout(grid);
    auto* foot = new QHBoxLayout;
    foot->addWidget(Label1);
    foot->addStretch();
    top->addLayout(foot);
}

std::array<QWidget*, 8> ServicePanel::panelControls() const
{
    return {Command1, cmdAskCPU, Command2, cmdPrint1, Text1, Text3, Text5, Text7};
}

bool ServicePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label1) {
            Label1_Click();
            return true;
        }
        if (watched == Image1) {
            Image1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ServicePanel::refresh()
{
    // A monitor keeps its caption until the engine has something to show.
    const WindowState& w = console_.window;
    if (w.Text1 != shownText1_) {
        shownText1_ = w.Text1;
        Text1->setText(monitorText(w.Text1));
    }
    if (w.Text3 != shownText3_) {
        shownText3_ = w.Text3;
        Text3->setText(monitorText(w.Text3));
    }
}

void ServicePanel::Label1_Click()
{
    Label2_Click();
}

void ServicePanel::Label2_Click()
{
    for (QWidget* w : panelControls())
        w->setVisible(w->isHidden());
    // The box stays as the operator knows it, but shows no secret: the settings
    // password is never put on the screen.
    console_.platform().messageBoxes().show(QString(), QStringLiteral("Password"), MessageBoxes::Icon::None);
}

void ServicePanel::cmdAskCPU_Click()
{
    LinkState& link = console_.link;
    const std::optional<int> address = readWholeNumber(Text5->text().toLatin1());
    if (address && *address >= 0 && *address <= 255)
        link.PollAddr = *address;
    console_.window.Text1.clear();
    console_.window.Text3.clear();
    refresh();
    console_.serial.SendTavoCommand(link.PollAddr, "EE", "1234");
    link.KeyAddr = 12;
    refresh();
}

void ServicePanel::cmdPrint1_Click()
{
    // A display text to counter keypad 1: character 26 and "234". One character at a
    // time, with no wait, as the keypads expect.
    static const QByteArray frame = QByteArray("\x02" "5A01") + char(26) + QByteArray("234\x03");
    for (char ch : frame)
        console_.serial.SendComString(QByteArray(1, ch));
    refresh();
}

void ServicePanel::cmdSelectCom_Click()
{
    const std::optional<int> key = ticketKeyOf(Text7);
    if (!key || !IssueTicket)
        return;
    // One ticket as if from each ticket keypad; each prints by its keypad's route.
    console_.link.KeyAddr = 255;
    IssueTicket(*key);
    console_.link.KeyAddr = 170;
    IssueTicket(*key);
    refresh();
}

void ServicePanel::Command2_Click()
{
    const std::optional<int> key = ticketKeyOf(Text7);
    if (!key || !IssueTicket)
        return;
    IssueTicket(*key);
    refresh();
}

void ServicePanel::Command1_Click()
{
    const QByteArray typed = Text5->text().toLatin1();
    if (!allDigits(typed))
        return;
    LinkState& link = console_.link;
    link.KeyAddr = typed.right(2).toInt();
    const QByteArray number = ("0000" + typed).right(4);
    const QByteArray counter = (" " + QByteArray::number(link.KeyAddr)).right(2);
    if (announcer) {
        // The language boxes in their order: Vietnamese (0), English (2), Chinese (1).
        for (const quint8 language : {quint8(0), quint8(2), quint8(1)}) {
            if (!announcer->languageEnabled(language))
                continue;
            announcer->PlayFormatNewNotify(counter + number, language);
            // No floor: two blanks in its place.
            announcer->PlayCallNewModify(counter + number + "   " + "  ", language);
        }
    }
    const std::optional<int> key = console_.stores.groups().keyMapOfGroup(1);
    if (!key || *key < 1 || *key > 6)
        return;
    console_.day.lists.AddTicketToKey(*key, number);
    if (console_.serviceConfig.sortAfterTransfer())
        console_.day.lists.SortKeyList(*key, console_.serviceConfig);
}

void ServicePanel::Image1_Click()
{
    if (showAbout)
        showAbout();
    else
        frmSplash::showModal(window());
}
