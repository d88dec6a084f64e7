#pragma once
#include "StoreDialog.h"

#include <memory>

class ConfigStores;
class GroupConfig;
class QRadioButton;

// "Groups": edits the live service groups; closing it in any way writes groups.txt.
class frmGroups : public StoreDialog {
    Q_OBJECT
public:
    explicit frmGroups(ConfigStores& stores, QWidget* parent = nullptr);

private:
    void showOptions();

    std::shared_ptr<GroupConfig> model_;
    QRadioButton* options_[2];
};
