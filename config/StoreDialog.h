#pragma once
#include <QDialog>
#include <functional>

class QBoxLayout;
class QGridLayout;
class CounterList;

// A settings dialog bound to a live store model: fixed size, and every way of closing
// it (its buttons, Esc, the close box) runs the unload once, which writes the file.
class StoreDialog : public QDialog {
    Q_OBJECT
public:
    StoreDialog(const QString& caption, std::function<void()> unload, QWidget* parent);

    void done(int result) override;

protected:
    // The bold title line at the top of the dialog.
    void addTitle(QBoxLayout* layout, const QString& title);
    // The dialog's two closing buttons, side by side at the bottom of `layout`.
    void addCloseButtons(QBoxLayout* layout, const QString& okCaption, const QString& exitCaption);

private:
    std::function<void()> unload_;
    bool unloaded_ = false;
};

// The 20 per-key counter lists in four columns of five (keys 1-5, 6-10, 11-15,
// 16-20): the key label "Phim n" to the left of each list and `caption` above it.
// List objects are named cboTables_i, cmdAdd_i, cmdDelete_i, cmdClear_i.
QGridLayout* makeKeyListGrid(const QString& caption, const std::function<CounterList*(int)>& listOf,
                             QWidget* parent);
