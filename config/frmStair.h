#pragma once
#include "StoreDialog.h"

#include <memory>

class ConfigStores;
class FloorTable;

// "Floor": edits the live floor table (counters 1 to 15 shown, 16 to 44 kept hidden);
// closing it in any way writes stair.txt. A floor box selects its whole text when it is
// clicked or tabbed into, so typing replaces the floor.
class frmStair : public StoreDialog {
    Q_OBJECT
public:
    explicit frmStair(ConfigStores& stores, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<FloorTable> model_;
};
