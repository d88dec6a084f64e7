#pragma once
#include <QByteArray>
#include <QList>

#include <array>

// The sound settings as stored in sound.txt: the pool of wave files, the music list,
// the three speaker lists (Vietnamese, English, Chinese; an entry's index is its
// sound code) and the options. Paths are kept as the 8-bit texts of the file.
class SoundSettings {
public:
    static constexpr const char* FileName = "sound.txt";
    static constexpr int kVolumeMax = 100;

    QList<QByteArray> lstFilename;
    QList<QByteArray> lstMusic;
    std::array<QList<QByteArray>, 3> lstSpeaKer;
    // Check box values: 0 clear, 1 ticked, 2 greyed. chkLanguage: 0 Vietnamese,
    // 1 English, 2 Chinese.
    std::array<int, 3> chkLanguage{0, 0, 0};
    // The bar runs 0 to kVolumeMax; a stored value outside that range is kept as it
    // was read until the operator moves the bar.
    int HSVolume = 0;
    int chkPlayMusic = 0;
    int chkVersion = 1;
    int chkJoinNumber = 0;

    // Loads sound.txt into freshly created settings: each value that cannot be read
    // or applied is skipped, the rest keeps its initial state. Counts are bounded
    // by the lines present. Never fails. True when the file read whole: every value
    // there and applied, nothing after the last one, so a rewrite loses nothing.
    bool load(const QByteArray& file);
    QByteArray save() const;

    // Whether a path can be stored (no double quote, no line break).
    static bool isStorablePath(const QByteArray& path);
};
