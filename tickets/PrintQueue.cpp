#include "PrintQueue.h"

int PrintQueue::printerFor(int keyAddr)
{
    if (keyAddr == 255)
        return PrinterOf255;
    if (keyAddr == 170)
        return PrinterOf170;
    return 0;
}

bool PrintQueue::isBusy(quint8 printerAddr) const
{
    const auto it = lines_.find(printerAddr);
    return it != lines_.end() && it->second.draining;
}

bool PrintQueue::printText(quint8 printerAddr, const QByteArray& text)
{
    return printJob(printerAddr, [this, printerAddr, text] { sendPieces(printerAddr, text); });
}

bool PrintQueue::printJob(quint8 printerAddr, std::function<void()> job)
{
    if (printerAddr != PrinterOf255 && printerAddr != PrinterOf170)
        return false;
    Line& line = lines_[printerAddr];
    line.jobs.push_back(std::move(job));
    if (line.draining)
        return true; // the call already sending to this printer sends it next
    line.draining = true;
    while (!line.jobs.empty()) {
        const std::function<void()> next = std::move(line.jobs.front());
        line.jobs.pop_front();
        next();
    }
    line.draining = false;
    return true;
}

void PrintQueue::sendPieces(int printer, const QByteArray& text)
{
    const qsizetype blocks = text.size() / PieceLength;
    const qsizetype rest = text.size() % PieceLength;
    // The printers take nothing shorter than three pieces.
    if (blocks <= 2)
        return;
    for (qsizetype b = 0; b < blocks; ++b) {
        link_.SendTavoCommand(printer, "F2", '8' + text.mid(b * PieceLength, PieceLength));
        link_.Delay(PiecePause);
    }
    if (rest != 0) {
        const QByteArray last = text.right(rest);
        link_.SendTavoCommand(printer, "F2", char('0' + rest) + last + QByteArray(PieceLength - rest, ' '));
        link_.Delay(PiecePause);
    }
}
