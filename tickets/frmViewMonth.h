#pragma once
#include <QDialog>

#include <array>

class Clock;
class MessageBoxes;
class QLabel;
class QLineEdit;
class UpDown;
class WindowPrinter;
class mEnum;

// "Enumeration for Month": per counter, the total of a chosen month and of its
// year, drawn from the day files. Prints as the window's image on white. Changes
// nothing.
class frmViewMonth : public QDialog {
    Q_OBJECT
public:
    static constexpr int Rows = 49;
    static constexpr int ShownRows = 15;

    frmViewMonth(mEnum& counts, const Clock& clock, WindowPrinter& printer, MessageBoxes& boxes,
                 QWidget* parent = nullptr);

    void txtDate_Change();
    void UdYear_Change();
    void cmdPrint_Click();

    QLabel* lblTable(int row) const { return lblTable_.at(row); }
    QLabel* lblSo(int row) const { return lblSo_.at(row); }
    QLabel* lblNam(int row) const { return lblNam_.at(row); }
    QLineEdit* txtDate() const { return txtDate_; }
    QLineEdit* txtYear() const { return txtYear_; }
    UpDown* UDDate() const { return UDDate_; }
    UpDown* UdYear() const { return UdYear_; }

private:
    void showMonthColumn();

    mEnum& e_;
    WindowPrinter& printer_;
    MessageBoxes& boxes_;
    std::array<QLabel*, Rows + 1> lblTable_{};
    std::array<QLabel*, Rows + 1> lblSo_{};
    std::array<QLabel*, Rows + 1> lblNam_{};
    QLineEdit* txtDate_ = nullptr;
    QLineEdit* txtYear_ = nullptr;
    UpDown* UDDate_ = nullptr;
    UpDown* UdYear_ = nullptr;
};
