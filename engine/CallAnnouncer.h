#pragma once
#include <QByteArray>
#include <QtGlobal>

// What the answer handlers and the service panel need of the voice announcements:
// the enabled languages, the "Version 2.0" switch, the count of calls since the last
// announcement, and the two entry points that queue the chime and the call sentence.
class CallAnnouncer {
public:
    virtual ~CallAnnouncer() = default;

    // Language codes: 0 Vietnamese, 1 Chinese, 2 English.
    virtual bool languageEnabled(int language) const = 0;
    virtual bool version2() const = 0;

    virtual qint16 NextCount() const = 0;
    virtual void setNextCount(qint16 count) = 0;

    virtual bool PlayFormatNewNotify(const QByteArray& text, quint8 language) = 0;
    virtual bool PlayCallNewModify(const QByteArray& text, quint8 language) = 0;
};
