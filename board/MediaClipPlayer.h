#pragma once

#include "ClipPlayer.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

// The clip player on Qt Multimedia: picture stretched to the view, volume at half,
// no controls and no error dialogs.
class MediaClipPlayer : public ClipPlayer
{
    Q_OBJECT
public:
    explicit MediaClipPlayer(QObject *parent = nullptr);
    ~MediaClipPlayer() override;

    QWidget *view() override;
    void close() override;
    void open(const QString &path) override;
    bool isPlaying() const override;

private:
    QMediaPlayer *player_;
    QAudioOutput *audio_;
    QVideoWidget *video_;
};
