#pragma once
#include "SoundSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class Platform;
class WavePlayer;
class frmSoundMain;
class mSoundMain;

// The sound settings dialog as the rest of the console sees it, without its widgets:
// the live settings (created on first use, which loads sound.txt), the two media
// players that live with it, the TestFull run, the preview, and the two entry points
// that queue a call. Closing the dialog writes sound.txt and drops all of it, so the
// next use reads the file again and gets fresh players.
//
// sound.txt is replaced atomically. A file that exists but could not be read is not
// replaced by the initial settings unless something was changed; one that did not
// read whole is kept aside before it is first replaced. A failed write keeps the
// settings (and players) loaded, so the next close tries again.
class SoundStore {
public:
    // The preview's volume while announcements are pending, so it does not drown them.
    static constexpr int kPreviewVolumeWhileBusy = 50;
    static constexpr int kFullVolume = 100;

    SoundStore(Platform& platform, mSoundMain& sound, frmSoundMain& mci, QString dataDir);
    ~SoundStore();

    SoundSettings& settings() { return *settingsShared(); }
    std::shared_ptr<SoundSettings> settingsShared();
    bool isLoaded() const { return bool(settings_); }

    // Form_Unload: writes sound.txt and drops the dialog's state. which names the
    // settings the closing dialog was bound to; when they are no longer the live
    // ones nothing happens. True when the file was written.
    bool close(const SoundSettings* which = nullptr);
    // Program exit: creates the state first when it is not loaded, then closes it,
    // so sound.txt is always written again.
    void closeForExit();

    // The two media players (creating the dialog's state first). Everything but the
    // preview (the scheduled sounds, "S&top Sound") reaches Mpl1 through here, and
    // gets it at full volume: a quieter preview is quieter for itself only.
    WavePlayer& Mpl1();
    WavePlayer& Mpl2();

    // Call entry points: queue the chime / the call sentence in language (0
    // Vietnamese, 1 Chinese, 2 English) and start the announcement player as the
    // rules say. Both return true.
    bool PlayFormatNewNotify(const QByteArray& text, quint8 language);
    bool PlayCallNewModify(const QByteArray& text, quint8 language);

    // Previews a wave file on Mpl1 (relative paths from the data folder): quieter
    // while announcements are pending, else at full volume.
    void PlaySound_out(const QByteArray& file);
    // The end of anything Mpl1 played: a start request to the announcement player.
    void PlayNextSound();

    // TestFull: plays the visible speaker list on Mpl2, entry after entry.
    void cmdTestFull_Click();
    void PlayMusicFile(const QString& path);
    void Mpl2_EndOfStream();
    // "&Stop Sound": stops Mpl1 and Mpl2, enables TestFull again.
    void cmdStop_Click();

    // The visible speaker list (0 Vietnamese, 1 English, 2 Chinese).
    int CurSpeakerList() const { return curSpeakerList_; }
    void setCurSpeakerList(int index);
    bool testFullEnabled() const { return testFullEnabled_; }

    // A path from the settings as a file name (relative ones from the data folder).
    QString wavePath(const QByteArray& path) const;
    QString filePath() const;

    // Read by the preview: no announcement was pending at the last count tick.
    std::function<bool()> soundIdle;
    // The TestFull button's enabled state changed.
    std::function<void()> onTestFullEnabledChanged;

private:
    struct Loaded;
    Loaded& loaded();
    void setTestFullEnabled(bool on);

    Platform& platform_;
    mSoundMain& sound_;
    frmSoundMain& mci_;
    QString dataDir_;
    std::shared_ptr<SoundSettings> settings_;
    std::unique_ptr<Loaded> loaded_;
    int curSpeakerList_ = 0;
    bool testFullEnabled_ = true;
    bool loadedFromUnreadable_ = false;
    bool keepAsideFirst_ = false;
    QByteArray bytesAtLoad_;
};
