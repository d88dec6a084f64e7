#pragma once
#include "SimPlatform.h"
#include "TavoFrame.h"

#include <QByteArray>
#include <QMap>
#include <QVector>

// Devices on a simulated bus: collects every frame the console writes, with its
// virtual time, and lets scripted devices answer valid frames addressed to them.
class SimBus {
public:
    struct Sent {
        qint64 atMs;
        QByteArray frame;
    };
    struct Answer {
        QByteArray code;
        QByteArray data;
        qint64 delayMs = 0;
    };

    explicit SimBus(SimPlatform& sim) : sim_(sim)
    {
        sim_.simSerial().onByteWritten = [this](char c) { onByte(c); };
    }

    // A standing answer of one device to every valid frame addressed to it.
    void answer(int address, QByteArray code, QByteArray data = "000000000", qint64 delayMs = 0)
    {
        answers_[address] = Answer{std::move(code), std::move(data), delayMs};
    }
    // A one-shot answer, used before the standing one.
    void answerOnce(int address, QByteArray code, QByteArray data = "000000000", qint64 delayMs = 0)
    {
        once_[address].append(Answer{std::move(code), std::move(data), delayMs});
    }
    void silence(int address) { answers_.remove(address); }

    QVector<Sent> sent;

    // Frames sent to one address (status rows and polls alike).
    QVector<Sent> sentTo(int address) const
    {
        QVector<Sent> out;
        for (const Sent& s : sent) {
            if (FrameHexByte(s.frame, 1) == address && s.frame.mid(1, 2) != "5A")
                out.append(s);
        }
        return out;
    }

private:
    void onByte(char c)
    {
        if (c == Tavo::STX)
            pending_.clear();
        pending_ += c;
        if (c != Tavo::ETX)
            return;
        sent.append(Sent{sim_.nowMs(), pending_});
        const QByteArray frame = pending_;
        pending_.clear();
        if (frame.size() != Tavo::FrameLength || frame.mid(1, 2) == "5A")
            return;
        const int address = FrameHexByte(frame, 1);
        if (!CheckTavoFrame(frame.left(frame.size() - 1), address))
            return;
        Answer a;
        if (!once_.value(address).isEmpty())
            a = once_[address].takeFirst();
        else if (answers_.contains(address))
            a = answers_.value(address);
        else
            return;
        sim_.simSerial().deliverIn(a.delayMs, BuildTavoFrame(address, a.code, a.data));
    }

    SimPlatform& sim_;
    QByteArray pending_;
    QMap<int, Answer> answers_;
    QMap<int, QVector<Answer>> once_;
};
