#include "frmGroups.h"

#include "ConfigStores.h"
#include "CounterListEditor.h"
#include "GroupConfig.h"
#include "SettingsText.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Two column headings kept in the look of their original display font.
QLabel* redHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setFamilies({QStringLiteral("VNI-Times"), f.family()});
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

} // namespace

frmGroups::frmGroups(ConfigStores& stores, QWidget* parent)
    : StoreDialog(QStringLiteral("Groups"),
                  [&stores, this] { stores.closeGroups(model_.get()); }, parent)
    , model_(stores.groupsShared())
{
    GroupConfig& m = *model_;
    auto* top = new QVBoxLayout(this);
    addTitle(top, QStringLiteral("CHỌN BÀN PHỤC VỤ CHÍNH CHO PHÍM VÀO"));
    top->addLayout(makeKeyListGrid(QStringLiteral("Bàn"), [&m](int i) { return &m.cboTables(i); }, this));

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    top->addWidget(line);

    auto* lower = new QHBoxLayout;
    top->addLayout(lower);

    auto* direct = new QGridLayout;
    auto* directColumn = new QVBoxLayout;
    directColumn->addLayout(direct);
    directColumn->addStretch();
    lower->addLayout(directColumn);
    lower->addStretch();
    direct->addWidget(new QLabel(QStringLiteral("Bàn"), this), 0, 3);
    direct->addWidget(redHeading(QStringLiteral("Số Quầy Bắt Đầu Nhóm"), this), 0, 4);
    direct->addWidget(redHeading(QStringLiteral("Set vào phím"), this), 0, 5);
    using Setter = bool (GroupConfig::*)(int, const QByteArray&);
    using Getter = QByteArray (GroupConfig::*)(int) const;
    auto textBox = [this](const char* name, int i, Getter get, Setter set) {
        auto* e = new QLineEdit(shownText((model_.get()->*get)(i)), this);
        e->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        limitToStoredText(e);
        e->setMaximumWidth(60);
        connect(e, &QLineEdit::textEdited, this,
                [this, i, set](const QString& t) { (model_.get()->*set)(i, typedText(t)); });
        return e;
    };
    for (int g = 0; g < GroupConfig::kDirectGroups; ++g) {
        const int row = g + 1;
        direct->addWidget(new QLabel(QStringLiteral("PHÍM IN %1").arg(g + 1), this), row, 0);
        direct->addWidget(textBox("txtNumInDirect", g, &GroupConfig::txtNumInDirect, &GroupConfig::setTxtNumInDirect),
                          row, 1);
        direct->addWidget(new QLabel(QStringLiteral("Group %1").arg(g + 1), this), row, 2);
        direct->addWidget(new CounterListEditor(&m.cboDirect(g), g, QStringLiteral("cboDirect"),
                                                QStringLiteral("cmdAddDirect"), QStringLiteral("cmdDeleteDirect"),
                                                QStringLiteral("cmdClearDirect"), this),
                          row, 3);
        direct->addWidget(textBox("txtTable", g, &GroupConfig::txtTable, &GroupConfig::setTxtTable), row, 4);
        direct->addWidget(textBox("txtKeyMap", g, &GroupConfig::txtKeyMap, &GroupConfig::setTxtKeyMap), row, 5);
    }

    auto* side = new QVBoxLayout;
    lower->addLayout(side);
    auto* chkDirect = new QCheckBox(QStringLiteral("&Transfer direct"), this);
    chkDirect->setObjectName(QStringLiteral("chkDirect"));
    chkDirect->setChecked(m.chkDirect() == 1);
    connect(chkDirect, &QCheckBox::toggled, this, [this](bool on) { model_->setChkDirect(on); });
    side->addWidget(chkDirect);

    auto* sortFrame = new QGroupBox(QStringLiteral("Sort"), this);
    auto* sortLayout = new QVBoxLayout(sortFrame);
    auto* chkSort = new QCheckBox(QStringLiteral("&Sort"), sortFrame);
    chkSort->setObjectName(QStringLiteral("chkSort"));
    chkSort->setChecked(m.chkSort() == 1);
    connect(chkSort, &QCheckBox::toggled, this, [this](bool on) { model_->setChkSort(on); });
    sortLayout->addWidget(chkSort);
    const QString optionCaptions[2] = {QStringLiteral("&3 DIGIT"), QStringLiteral("&4 DIGIT")};
    for (int i = 0; i < 2; ++i) {
        options_[i] = new QRadioButton(optionCaptions[i], sortFrame);
        options_[i]->setObjectName(QStringLiteral("optLenNum_%1").arg(i));
        sortLayout->addWidget(options_[i]);
    }
    showOptions();
    for (int i = 0; i < 2; ++i) {
        // A click turns one option on, which turns the other off in the model as well.
        connect(options_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                model_->setOptLenNum(i, true);
        });
    }
    side->addWidget(sortFrame);

    const QString directions[GroupConfig::kDirectionLists] = {QStringLiteral("UP"), QStringLiteral("DOWN"),
                                                              QStringLiteral("LEFT"), QStringLiteral("RIGHT")};
    for (int d = 0; d < GroupConfig::kDirectionLists; ++d) {
        side->addWidget(new QLabel(directions[d], this));
        side->addWidget(new CounterListEditor(&m.cboDR(d), d, QStringLiteral("cboDR"), QStringLiteral("cmdAddDR"),
                                              QStringLiteral("cmdDeleteDR"), QStringLiteral("cmdClearDR"), this));
    }
    side->addStretch();

    addCloseButtons(top, QStringLiteral("OK"), QStringLiteral("Exit"));
}

void frmGroups::showOptions()
{
    // The options may both be off, which an exclusive pair cannot show.
    for (int i = 0; i < 2; ++i) {
        const QSignalBlocker block(options_[i]);
        options_[i]->setAutoExclusive(false);
        options_[i]->setChecked(model_->optLenNum(i));
    }
    for (QRadioButton* o : options_)
        o->setAutoExclusive(true);
}
