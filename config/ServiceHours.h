#pragma once
#include <QByteArray>

#include <array>

// The service hours, the daily break and the four scheduled sounds, held exactly
// as typed, the four boxes that nothing shows or reads included, with the codec of
// their file time.tmr. Texts are the file's bytes.
class ServiceHours {
public:
    static constexpr int Rows = 4;  // txtBeginTime and txtEndTime 0..3
    static constexpr int Slots = 4; // scheduled-sound slots 0..3
    static constexpr int Values = 2 * Rows + Slots;
    static constexpr const char* FileName = "time.tmr";
    // The most time.tmr can hold: eight short times and four file paths of at most
    // 4096 bytes each, with their quotes and line ends.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    // Row 0 is the break (begin, end); txtBeginTime(1) is On Time, txtBeginTime(2)
    // Off Time; the rest are kept only so that a save writes them back.
    QByteArray txtBeginTime(int i) const { return inRange(i, Rows) ? begin_[i] : QByteArray(); }
    QByteArray txtEndTime(int i) const { return inRange(i, Rows) ? end_[i] : QByteArray(); }
    // The wave file of slot's Play button.
    QByteArray playFile(int slot) const { return inRange(slot, Slots) ? file_[slot] : QByteArray(); }
    // The time at which slot plays: the break's begin, the break's end, On Time, Off Time.
    QByteArray slotTime(int slot) const;

    // Setters refuse what the file cannot hold (a double quote or a line break
    // would cut the value on the next load) and report it with false.
    bool setTxtBeginTime(int i, const QByteArray& text);
    bool setTxtEndTime(int i, const QByteArray& text);
    bool setPlayFile(int slot, const QByteArray& path);

    // Replaces every value with the file's, in file order. Values the file lacks
    // load empty.
    void readFrom(const QByteArray& data);
    // The twelve values, each quoted on its own CR LF line.
    QByteArray toBytes() const;

private:
    static bool inRange(int i, int n) { return i >= 0 && i < n; }
    std::array<QByteArray, Rows> begin_;
    std::array<QByteArray, Rows> end_;
    std::array<QByteArray, Slots> file_;
};
