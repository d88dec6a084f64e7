#pragma once
#include "TextPrinter.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <map>

// What printing needs of the bus, implemented by the engine over its serial link.
// Both calls process events while they wait, so answers and timers run inside them.
class BusPrinterLink {
public:
    virtual ~BusPrinterLink() = default;
    // The address of the answer being handled (it selects the bus printer).
    virtual int KeyAddr() const = 0;
    virtual bool SendTavoCommand(int address, const QByteArray& code, const QByteArray& data) = 0;
    virtual void Delay(double seconds) = 0;
};

// One queue per bus printer. A text handed over while that printer is busy (a
// handler or timer running inside the waits of another text) waits its turn: the
// outermost call sends every queued text, each whole and in order, so the pieces
// of two texts never mix. There is no length limit.
class PrintQueue : public TextPrinter {
public:
    static constexpr int PrinterOf255 = 254;
    static constexpr int PrinterOf170 = 253;
    // Each piece: a count digit and 8 characters, then a pause.
    static constexpr int PieceLength = 8;
    static constexpr double PiecePause = 0.02;

    explicit PrintQueue(BusPrinterLink& link) : link_(link) {}

    // Queues a text for printer 254 or 253 (false for any other address). A text
    // of fewer than three pieces' characters is dropped, as the printers expect.
    bool printText(quint8 printerAddr, const QByteArray& text) override;
    // Queues any other sending to one printer (the stored-layout ticket) in the
    // same line as the texts.
    bool printJob(quint8 printerAddr, std::function<void()> job);

    // The bus printer of a ticket keypad: 254 for 255, 253 for 170, 0 for others.
    static int printerFor(int keyAddr);

    bool isBusy(quint8 printerAddr) const;

private:
    void sendPieces(int printer, const QByteArray& text);

    struct Line {
        std::deque<std::function<void()>> jobs;
        bool draining = false;
    };
    BusPrinterLink& link_;
    std::map<int, Line> lines_;
};
