#include "frmStair.h"

#include "ConfigStores.h"
#include "FloorTable.h"
#include "SettingsText.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kRowsPerColumn = 11;
}

frmStair::frmStair(ConfigStores& stores, QWidget* parent)
    : StoreDialog(QStringLiteral("Floor"), [&stores, this] { stores.closeFloors(model_.get()); }, parent)
    , model_(stores.floorsShared())
{
    auto* top = new QVBoxLayout(this);
    addTitle(top, QStringLiteral("SET QUẦY THUỘC LẦU"));

    auto* grid = new QGridLayout;
    top->addLayout(grid);
    for (int column = 0; column < FloorTable::kCounters / kRowsPerColumn; ++column) {
        auto* heading = new QLabel(QStringLiteral("LẦU"), this);
        grid->addWidget(heading, 0, 2 * column + 1);
        // A column whose counters are all hidden hides its heading too.
        if (column * kRowsPerColumn + 1 > FloorTable::kShownCounters)
            heading->hide();
    }
    for (int n = 1; n <= FloorTable::kCounters; ++n) {
        const int column = (n - 1) / kRowsPerColumn;
        const int row = (n - 1) % kRowsPerColumn + 1;
        auto* label = new QLabel(QStringLiteral("BÀN %1").arg(n), this);
        label->setObjectName(QStringLiteral("lblQuay_%1").arg(n));
        auto* box = new QLineEdit(shownText(model_->txtStair(n)), this);
        box->setObjectName(QStringLiteral("txtStair_%1").arg(n));
        limitToStoredText(box, FloorTable::kMaxFloorLength);
        box->setMaximumWidth(40);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this,
                [this, n](const QString& t) { model_->setTxtStair(n, typedText(t)); });
        grid->addWidget(label, row, 2 * column);
        grid->addWidget(box, row, 2 * column + 1);
        // Counters past the bus's 15 are kept and stored, never shown.
        if (n > FloorTable::kShownCounters) {
            label->hide();
            box->hide();
        }
    }
    addCloseButtons(top, QStringLiteral("&OK"), QStringLiteral("&EXIT"));
}

bool frmStair::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)) {
        // After the line edit's own handling, which would place the cursor instead.
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return StoreDialog::eventFilter(watched, event);
}
