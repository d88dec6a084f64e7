#pragma once
#include <QString>

#include <memory>

class WavePlayer;
class mSoundMain;

// The announcement player: takes the ring's records one after the other and plays
// their wave files, each step started by the end of the previous file. Lives for the
// whole run.
//
// A file that cannot be opened or played counts as finished, so one missing
// recording costs its word and never stalls the rest of the queue.
class frmSoundMain {
public:
    static constexpr const char* kRingIn = "ringin.wav";
    // How many of the next words the player is asked to load ahead.
    static constexpr int kLoadAhead = 5;

    frmSoundMain(mSoundMain& sound, std::unique_ptr<WavePlayer> player, QString dataDir);
    ~frmSoundMain();

    // Prepares the player and opens "ringin.wav" from the data folder; without it
    // the player stays not open (524), which still lets the first chime start it.
    void Snd_init();
    // The start request: one step at once.
    void Command1_Click();
    // The start request of the chime, and of anything ending on the preview player:
    // only when the player is stopped or not open, so a word never cuts in.
    void startIfIdle();
    // The start request of the sentence: only when the player is not open.
    void startIfNotOpen();
    // One step of the chain. The notification code is not used.
    void mci_Done(int NotifyCode);
    // The "Close" command (shut-down).
    void Form_QueryUnload();

    // The player's mode as 524 (not open), 525 (stopped) or 526 (playing).
    int Mode() const;

    QString txtFile;
    WavePlayer& mci() { return *mci_; }

private:
    mSoundMain& sound_;
    std::unique_ptr<WavePlayer> mci_;
    QString dataDir_;
};
