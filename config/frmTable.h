#pragma once
#include "StoreDialog.h"

#include <memory>

class ConfigStores;
class SecondaryLists;

// "SecondGroup": edits the live secondary lists; closing it in any way writes Secgroups.txt.
class frmTable : public StoreDialog {
    Q_OBJECT
public:
    explicit frmTable(ConfigStores& stores, QWidget* parent = nullptr);

private:
    std::shared_ptr<SecondaryLists> model_;
};
