#pragma once
#include <QDialog>

#include <array>

class CounterLists;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ViewNumStore;

// "Enumeration": each counter's tickets of the day with call times and durations,
// and the daily report time. The rows are read from the live lists when the view
// opens and when the page is switched; the report time box edits the store live.
// OK saves the report time; every way of closing drops the store's loaded value.
class frmViewNum : public QDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 28;
    static constexpr int ShownRows = 15;

    frmViewNum(ViewNumStore& store, const CounterLists& lists, QWidget* parent = nullptr);

    void cmdNext_Click();
    void cmdOK_Click();
    void cmdExit_Click();
    void cmdPrint_Click();

    // Row controls 1..28.
    QLabel* lblTable(int row) const { return lblTable_.at(row); }
    QComboBox* cboNum(int row) const { return cboNum_.at(row); }
    QLabel* lblSo(int row) const { return lblSo_.at(row); }
    QLineEdit* txtPrint() const { return txtPrint_; }
    QPushButton* cmdNext() const { return cmdNext_; }

public slots:
    void done(int result) override;

private:
    // Labels the rows for the page, empties them and fills rows 1..15 from the lists.
    void fillRows();
    void LoadPrintTime();

    ViewNumStore& store_;
    const CounterLists& lists_;
    int first_ = 1; // the counter of row 1: 1, or 29 on the second page
    std::array<QLabel*, Rows + 1> lblTable_{};
    std::array<QComboBox*, Rows + 1> cboNum_{};
    std::array<QLabel*, Rows + 1> lblSo_{};
    QLineEdit* txtPrint_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
};
