#include "frmTable.h"

#include "ConfigStores.h"
#include "SecondaryLists.h"

#include <QLabel>
#include <QVBoxLayout>

frmTable::frmTable(ConfigStores& stores, QWidget* parent)
    : StoreDialog(QStringLiteral("SecondGroup"),
                  [&stores, this] { stores.closeSecondaryLists(model_.get()); }, parent)
    , model_(stores.secondaryListsShared())
{
    auto* top = new QVBoxLayout(this);
    addTitle(top, QStringLiteral("CHỌN BÀN PHỤC VỤ PHỤ CHO PHÍM VÀO"));
    SecondaryLists& m = *model_;
    top->addLayout(makeKeyListGrid(QStringLiteral("Ban"), [&m](int i) { return &m.cboTables(i); }, this));
    addCloseButtons(top, QStringLiteral("OK"), QStringLiteral("Exit"));
}
