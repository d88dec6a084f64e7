#include "SoundStore.h"

#include "CallSentence.h"
#include "Clock.h"
#include "Files.h"
#include "Platform.h"
#include "SoundModes.h"
#include "WavePlayer.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

struct SoundStore::Loaded {
    std::unique_ptr<WavePlayer> Mpl1;
    std::unique_ptr<WavePlayer> Mpl2;
};

SoundStore::SoundStore(Platform& platform, mSoundMain& sound, frmSoundMain& mci, QString dataDir)
    : platform_(platform), sound_(sound), mci_(mci), dataDir_(std::move(dataDir))
{
}

SoundStore::~SoundStore() = default;

QString SoundStore::filePath() const
{
    return QDir(dataDir_).filePath(QString::fromLatin1(SoundSettings::FileName));
}

QString SoundStore::wavePath(const QByteArray& path) const
{
    return path.isEmpty() ? QString() : QDir(dataDir_).absoluteFilePath(QFile::decodeName(path));
}

std::shared_ptr<SoundSettings> SoundStore::settingsShared()
{
    loaded();
    return settings_;
}

SoundStore::Loaded& SoundStore::loaded()
{
    if (loaded_)
        return *loaded_;
    auto settings = std::make_shared<SoundSettings>();
    QByteArray bytes;
    const Files::ReadResult result = Files::read(filePath(), &bytes);
    // A file over the format's size loads what was read and, like an unreadable one, is
    // kept unless the operator changes something.
    bool whole = result == Files::ReadResult::Missing;
    if (result == Files::ReadResult::Ok || result == Files::ReadResult::TooLarge)
        whole = settings->load(bytes) && result == Files::ReadResult::Ok;
    keepAsideFirst_ = !whole;
    loadedFromUnreadable_ = result == Files::ReadResult::Unreadable || result == Files::ReadResult::TooLarge;
    // What untouched settings would write: tells whether anything was changed.
    bytesAtLoad_ = loadedFromUnreadable_ ? settings->save() : QByteArray();
    settings_ = settings;

    loaded_ = std::make_unique<Loaded>();
    loaded_->Mpl1 = platform_.createWavePlayer();
    loaded_->Mpl2 = platform_.createWavePlayer();
    // Whatever Mpl1 played (a preview, a scheduled sound) has ended or failed: the
    // announcement player takes the next record, so two words never sound together.
    loaded_->Mpl1->onEnded = [this] { PlayNextSound(); };
    loaded_->Mpl1->onFailed = [this] { PlayNextSound(); };
    loaded_->Mpl2->onEnded = [this] { Mpl2_EndOfStream(); };
    curSpeakerList_ = 0;
    setTestFullEnabled(true);
    return *loaded_;
}

bool SoundStore::close(const SoundSettings* which)
{
    if (!settings_ || (which && which != settings_.get()))
        return false;
    const QByteArray bytes = settings_->save();
    const bool keepUnreadable = loadedFromUnreadable_ && bytes == bytesAtLoad_;
    if (!keepUnreadable) {
        // What was not read would be lost with the old file: a copy goes first.
        if (keepAsideFirst_ && !Files::keepDamagedAside(filePath(), platform_.clock().now()))
            return false;
        keepAsideFirst_ = false;
        if (!Files::writeAtomic(filePath(), bytes))
            return false; // the old file is whole; the settings stay for the next try
    }
    // Closing the dialog ends what its players play.
    loaded_.reset();
    settings_.reset();
    return !keepUnreadable;
}

void SoundStore::closeForExit()
{
    loaded();
    close();
}

WavePlayer& SoundStore::Mpl1()
{
    WavePlayer& player = *loaded().Mpl1;
    player.setVolume(kFullVolume);
    return player;
}

WavePlayer& SoundStore::Mpl2()
{
    return *loaded().Mpl2;
}

bool SoundStore::PlayFormatNewNotify(const QByteArray&, quint8 language)
{
    loaded();
    const qint16 chime = mSoundMain::kCodeChime;
    sound_.queueCodes(&chime, 1, language);
    mci_.startIfIdle();
    return true;
}

bool SoundStore::PlayCallNewModify(const QByteArray& text, quint8 language)
{
    const SoundSettings& s = settings();
    const CallSentence sentence = BuildCallSentence(text, language, s.chkJoinNumber == 1);
    sound_.queueCodes(sentence.codes.data(), sentence.count, language);
    // A sentence cut short by a bad character does not start the player.
    if (sentence.outcome != CallSentence::Outcome::Broken)
        mci_.startIfNotOpen();
    return true;
}

void SoundStore::PlaySound_out(const QByteArray& file)
{
    WavePlayer& player = *loaded().Mpl1;
    if (!player.open(wavePath(file)))
        return;
    // Set after the open, which ends what played before, and for this preview only.
    player.setVolume(soundIdle && !soundIdle() ? kPreviewVolumeWhileBusy : kFullVolume);
    player.play();
}

void SoundStore::PlayNextSound()
{
    mci_.startIfIdle();
}

void SoundStore::setCurSpeakerList(int index)
{
    if (index >= 0 && index < mSoundMain::kLanguages)
        curSpeakerList_ = index;
}

void SoundStore::setTestFullEnabled(bool on)
{
    testFullEnabled_ = on;
    if (onTestFullEnabledChanged)
        onTestFullEnabledChanged();
}

void SoundStore::cmdTestFull_Click()
{
    const QList<QByteArray>& list = settings().lstSpeaKer[std::size_t(curSpeakerList_)];
    PlayMusicFile(wavePath(list.value(0)));
    sound_.TestFullMode = true;
    setTestFullEnabled(false);
}

void SoundStore::PlayMusicFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    WavePlayer& player = Mpl2();
    const int state = SoundModes::playState(player);
    if (state != SoundModes::PlayStateStopped && state != SoundModes::PlayStateClosed)
        return;
    if (player.open(path))
        player.play();
    sound_.TestFullIndex = 1;
}

void SoundStore::Mpl2_EndOfStream()
{
    if (!sound_.TestFullMode)
        return;
    const QList<QByteArray>& list = settings().lstSpeaKer[std::size_t(curSpeakerList_)];
    WavePlayer& player = Mpl2();
    if (sound_.TestFullIndex >= list.size()) {
        sound_.TestFullMode = false;
        setTestFullEnabled(true);
        player.stop();
        return;
    }
    const QString path = wavePath(list[sound_.TestFullIndex]);
    player.close();
    if (!path.isEmpty() && QFileInfo(path).isFile() && player.open(path))
        player.play();
    ++sound_.TestFullIndex;
}

void SoundStore::cmdStop_Click()
{
    Mpl1().stop();
    Mpl2().stop();
    setTestFullEnabled(true);
}
