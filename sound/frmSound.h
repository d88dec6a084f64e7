#pragma once
#include "StoreDialog.h"

#include <array>
#include <memory>

class FileChooser;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;
class SoundSettings;
class SoundStore;

// "Set Sounds": edits the live sound settings (file pool, music list, the three
// speaker lists, languages and options), previews files and plays a speaker list
// through. Closing it in any way writes sound.txt.
class frmSound : public StoreDialog {
    Q_OBJECT
public:
    frmSound(SoundStore& store, FileChooser& chooser, QWidget* parent = nullptr);
    ~frmSound() override;

    void chkMusic_Click();
    void CmdBrowse_Click();
    void cmdAddNum_Click();
    void cmdCear_Click();
    void cmdDeleteNum_Click();
    void cmdClearS_Click();
    void cmdDeleteS_Click();
    void optViet_Click(int index);
    void lstSpeaKer_Click(int index);
    void PlaySound_Click();

private:
    QListWidget* fileSideList() const;
    QList<QByteArray>& fileSideEntries();
    QListWidget* speakerList() const;
    void showList(QListWidget* widget, const QList<QByteArray>& entries);
    void showTestFullEnabled();

    SoundStore& store_;
    FileChooser& chooser_;
    std::shared_ptr<SoundSettings> model_;
    QListWidget* lstFilename_ = nullptr;
    QListWidget* lstMusic_ = nullptr;
    QStackedWidget* fileStack_ = nullptr;
    std::array<QListWidget*, 3> lstSpeaKer_{};
    QStackedWidget* speakerStack_ = nullptr;
    std::array<QRadioButton*, 3> optViet_{};
    std::array<QCheckBox*, 3> chkLanguage_{};
    QCheckBox* chkVersion_ = nullptr;
    QCheckBox* chkJoinNumber_ = nullptr;
    QCheckBox* chkPlayMusic_ = nullptr;
    QCheckBox* chkMusic_ = nullptr;
    QScrollBar* HSVolume_ = nullptr;
    QLabel* lblValue_ = nullptr;
    QPushButton* cmdTestFull_ = nullptr;
};

// Sound > Set Sound: shows "Set Sounds" modally over parent.
void OpenSoundDialog(SoundStore& store, FileChooser& chooser, QWidget* parent);
