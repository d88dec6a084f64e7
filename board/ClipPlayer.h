#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The video player of the board, with the operations the clip rotation needs.
// The board places and shows the player's view; the player only plays.
class ClipPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ClipPlayer() override = default;

    virtual QWidget *view() = 0;
    // Closes the current clip, if any.
    virtual void close() = 0;
    // Opens a clip and starts playing it once.
    virtual void open(const QString &path) = 0;
    virtual bool isPlaying() const = 0;

signals:
    void endOfStream();
    void failed();
};
