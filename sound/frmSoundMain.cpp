#include "frmSoundMain.h"

#include "SoundModes.h"
#include "WavePlayer.h"
#include "mSoundMain.h"

#include <QDir>

frmSoundMain::frmSoundMain(mSoundMain& sound, std::unique_ptr<WavePlayer> player, QString dataDir)
    : sound_(sound), mci_(std::move(player)), dataDir_(std::move(dataDir))
{
    mci_->onEnded = [this] { mci_Done(1); };
    // A file that opened but cannot be played: the step after it runs all the same.
    mci_->onFailed = [this] { mci_Done(1); };
}

frmSoundMain::~frmSoundMain() = default;

void frmSoundMain::Snd_init()
{
    txtFile = QString::fromLatin1(kRingIn);
    mci_->open(QDir(dataDir_).absoluteFilePath(txtFile));
}

void frmSoundMain::Command1_Click()
{
    mci_Done(1);
}

int frmSoundMain::Mode() const
{
    return SoundModes::mciMode(*mci_);
}

void frmSoundMain::mci_Done(int)
{
    if (Mode() == SoundModes::MciStopped)
        mci_->stop(); // "Prev": back to the start of the current file
    // Records whose file cannot be opened are passed over, one after the other.
    while (const std::optional<QString> file = sound_.takeNext()) {
        mci_->close();
        if (mci_->open(*file)) {
            mci_->play();
            // The words after this one load while it plays, so the next starts at once.
            for (const QString& next : sound_.upcomingFiles(kLoadAhead))
                mci_->prepare(next);
            return;
        }
    }
}

void frmSoundMain::startIfIdle()
{
    const int mode = Mode();
    if (mode == SoundModes::MciStopped || mode == SoundModes::MciNotOpen)
        Command1_Click();
}

void frmSoundMain::startIfNotOpen()
{
    if (Mode() == SoundModes::MciNotOpen)
        Command1_Click();
}

void frmSoundMain::Form_QueryUnload()
{
    mci_->close();
}
