#pragma once
#include "StoreDialog.h"

#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TitleStore;
struct TicketTitles;

// "TITLE": the four ticket title lines and the two print modes. The boxes edit
// the store's live values, so a ticket issued while the dialog is open prints what
// it shows; "&OK" writes title.txt and closes, the close box closes without
// writing. The boxes show the TCVN3 titles in Unicode and take only what TCVN3
// and the title file can hold.
class frmTitle : public StoreDialog {
    Q_OBJECT
public:
    explicit frmTitle(TitleStore& store, QWidget* parent = nullptr);

    // The menu item "SetTitle": the dialog, modal, on the values the store holds.
    static void showModal(TitleStore& store, QWidget* parent);

    void cmdOK_Click();

    QLineEdit* txtTitle(int i) const { return txtTitle_.at(i); }
    QCheckBox* chkLPT() const { return chkLPT_; }
    QCheckBox* chkPrint() const { return chkPrint_; }
    QPushButton* cmdOK() const { return ok_; }

private:
    QCheckBox* checkBox(const QString& caption, int* value);

    TitleStore& store_;
    std::shared_ptr<TicketTitles> titles_;
    std::array<QLineEdit*, 4> txtTitle_{};
    QCheckBox* chkLPT_ = nullptr;
    QCheckBox* chkPrint_ = nullptr;
    QPushButton* ok_ = nullptr;
};
