#include "frmTitle.h"

#include "Tcvn3.h"
#include "TicketTitles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmTitle::frmTitle(TitleStore& store, QWidget* parent)
    : StoreDialog(QStringLiteral("TITLE"), [&store] { store.close(); }, parent),
      store_(store),
      titles_(store.titlesShared())
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < TicketTitles::Lines; ++i) {
        if (i == 0)
            layout->addWidget(new QLabel(QStringLiteral("Header:"), this));
        if (i == 2)
            layout->addWidget(new QLabel(QStringLiteral("Footer:"), this));
        auto* box = new QLineEdit(Tcvn3::toUnicode(titles_->txtTitle[i]), this);
        box->setObjectName(QStringLiteral("txtTitle_%1").arg(i));
        box->setValidator(new TitleTextValidator(box));
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 44);
        // Header line 1 in normal weight, the other three bold.
        if (i > 0) {
            QFont f = box->font();
            f.setBold(true);
            box->setFont(f);
        }
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            // The validator lets through only what has TCVN3 bytes.
            if (const auto bytes = Tcvn3::fromUnicode(text))
                titles_->txtTitle[i] = *bytes;
        });
        txtTitle_[i] = box;
        layout->addWidget(box);
    }

    auto* modes = new QHBoxLayout;
    chkLPT_ = checkBox(QStringLiteral("LPT1"), &titles_->chkLPT);
    chkLPT_->setObjectName(QStringLiteral("chkLPT"));
    chkPrint_ = checkBox(QStringLiteral("PRINT IN ROM"), &titles_->chkPrint);
    chkPrint_->setObjectName(QStringLiteral("chkPrint"));
    modes->addWidget(chkLPT_);
    modes->addWidget(chkPrint_);
    modes->addStretch();
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    modes->addWidget(ok_);
    layout->addLayout(modes);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* frmTitle::checkBox(const QString& caption, int* value)
{
    auto* box = new QCheckBox(caption, this);
    // A stored 2 shows greyed; the operator's clicks only tick and clear.
    box->setCheckState(*value == 1 ? Qt::Checked : *value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    connect(box, &QCheckBox::stateChanged, this, [box, value](int state) {
        if (state != Qt::PartiallyChecked)
            box->setTristate(false);
        *value = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    });
    return box;
}

void frmTitle::cmdOK_Click()
{
    // A file that cannot be written is not reported: the next ticket reads the old one.
    store_.SaveTitle();
    accept();
}

void frmTitle::showModal(TitleStore& store, QWidget* parent)
{
    frmTitle dialog(store, parent);
    dialog.exec();
}
