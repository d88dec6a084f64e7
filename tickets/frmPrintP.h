#pragma once
#include <QDialog>

#include <array>

class Clock;
class MessageBoxes;
class QLabel;
class QLineEdit;
class QPushButton;
class UpDown;
class WindowPrinter;
class mEnum;

// "Enumeration for Day": per counter, the count of a chosen day, the total from
// 1 January to that day and the year's total, drawn from the day files. A change of
// the day or month recounts the day and to-date columns; a change of the year
// recounts all three. Changes nothing.
class frmPrintP : public QDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 28;
    static constexpr int ShownRows = 15;

    frmPrintP(mEnum& counts, const Clock& clock, WindowPrinter& printer, MessageBoxes& boxes,
              QWidget* parent = nullptr);

    void txtDate_Change();
    void txtDay_Change() { txtDate_Change(); }
    void txtYear_Change();
    void cmdNext_Click();
    void cmdPrint_Click();

    QLabel* lblTable(int row) const { return lblTable_.at(row); }
    QLabel* lblSo(int row) const { return lblSo_.at(row); }
    QLabel* lblDaySum(int row) const { return lblDaySum_.at(row); }
    QLabel* lblNam(int row) const { return lblNam_.at(row); }
    QLineEdit* txtDay() const { return txtDay_; }
    QLineEdit* txtDate() const { return txtDate_; }
    QLineEdit* txtYear() const { return txtYear_; }
    UpDown* UDDay() const { return UDDay_; }
    UpDown* UDDate() const { return UDDate_; }
    UpDown* UdYear() const { return UdYear_; }
    QPushButton* cmdNext() const { return cmdNext_; }
    int PageBase() const { return PageBase_; }

private:
    void showToday();
    void ShowYearTotals(int offset);
    void ShowToDateTotals(int offset);
    void showDayColumn(int offset);
    QString dayFileOfView(std::optional<int> day) const;

    mEnum& e_;
    const Clock& clock_;
    WindowPrinter& printer_;
    MessageBoxes& boxes_;
    int PageBase_ = 1;
    std::array<QLabel*, Rows + 1> lblTable_{};
    std::array<QLabel*, Rows + 1> lblSo_{};
    std::array<QLabel*, Rows + 1> lblDaySum_{};
    std::array<QLabel*, Rows + 1> lblNam_{};
    QLineEdit* txtDay_ = nullptr;
    QLineEdit* txtDate_ = nullptr;
    QLineEdit* txtYear_ = nullptr;
    UpDown* UDDay_ = nullptr;
    UpDown* UDDate_ = nullptr;
    UpDown* UdYear_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
};
