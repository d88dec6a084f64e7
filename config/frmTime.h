#pragma once
#include <QDialog>

#include <array>

class FileChooser;
class QLineEdit;
class QPushButton;
class ServiceHours;
class ServiceHoursStore;

// "Set Time ": the service hours, the break and the four scheduled sounds. The
// boxes edit the store's live values, so the console follows every keystroke; the
// file is written by OK and Apply only, and closing the dialog drops unsaved edits.
class frmTime : public QDialog {
    Q_OBJECT
public:
    frmTime(ServiceHoursStore& store, FileChooser& chooser, QWidget* parent = nullptr);
    ~frmTime() override;

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdApply_Click();
    void cmdPlay_Click(int slot);
    void cmdSound_Click(int slot);

    // The chooser's filters, the first shown.
    static QStringList soundFileFilters();

    // Shown rows: txtBeginTime 0..2 and txtEndTime 0; the other boxes are kept by
    // the store only.
    QLineEdit* txtBeginTime(int i) const { return begin_.at(i); }
    QLineEdit* txtEndTime0() const { return end0_; }
    QPushButton* cmdPlay(int slot) const { return play_.at(slot); }
    QPushButton* cmdSound(int slot) const { return sound_.at(slot); }
    QPushButton* cmdOK() const { return ok_; }
    QPushButton* cmdCancel() const { return cancel_; }
    QPushButton* cmdApply() const { return apply_; }

public slots:
    void done(int result) override;

private:
    void showValues();
    QLineEdit* timeBox(int row, bool isBegin);

    ServiceHoursStore& store_;
    FileChooser& chooser_;
    ServiceHours* hours_ = nullptr; // the live values while the dialog is open
    std::array<QLineEdit*, 3> begin_{};
    QLineEdit* end0_ = nullptr;
    std::array<QPushButton*, 4> play_{};
    std::array<QPushButton*, 4> sound_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};
