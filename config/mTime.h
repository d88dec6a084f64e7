#pragma once
#include <QByteArray>

#include <array>
#include <optional>

class Clock;
class ServiceHoursStore;

// Time-of-day rules of the console: service hours, the scheduled-sound trigger, the
// call time stamp and the service duration. Times of day compare at minute
// resolution (hour * 60 + minute) with no wrap past midnight. The wall clock comes
// from the platform, so every rule can be tried at any instant.
class mTime {
public:
    // The call stamp kept in the ticket lists: "hh:mm:ss    DD/MM/YY", 20 characters.
    static constexpr const char* TimeStampFormat = "hh:mm:ss    DD/MM/YY";
    static constexpr int TimeStampLength = 20;

    struct TimeOfDay {
        int hour = 0;
        int minute = 0;
        int second = 0;
        int minutes() const { return hour * 60 + minute; }
    };
    // Reads h:mm or hh:mm, optionally followed by :ss, blanks around allowed.
    // Anything else, the empty text included, is unreadable.
    static std::optional<TimeOfDay> ReadTimeOfDay(const QByteArray& text);

    // minutes(a) <= minutes(b); false when either is unreadable.
    static bool IsTimeNotAfter(const QByteArray& a, const QByteArray& b);
    // minutes(first) <= minutes(t) <= minutes(last); false when any is unreadable,
    // and always false for a window whose first time lies after its last.
    static bool IsTimeBetween(const QByteArray& t, const QByteArray& first, const QByteArray& last);

    mTime(const Clock& clock, ServiceHoursStore& hours);

    // Inside the service hours now: after On Time, not after Off Time, and not in
    // the break (both ends included). An unreadable break means no break, an
    // unreadable On Time counts as passed, an unreadable Off Time gives false.
    bool IsServiceTime() const;

    // One clock tick for one scheduled-sound slot: starts the slot's own stored
    // sound in the first tick of the minute of time and returns the new played
    // flag (true for the rest of that minute, false outside it, which re-arms the
    // slot). An empty, unreadable or 00:00 time never plays. file is not consulted:
    // the slot's stored file plays.
    bool PlayScheduledSound(const QByteArray& time, const QByteArray& file, bool played, int slot);

    // The current date and time in TimeStampFormat, whatever the locale.
    QByteArray NowStamp() const;

    // Seconds from stamp (a TimeStampFormat text) to now, as 4 digits, clamped to
    // 0000..9999. The stamp's date counts when it reads as one, so a service across
    // midnight keeps its length. No value when the stamp's time cannot be read.
    std::optional<QByteArray> ElapsedSeconds(const QByteArray& stamp) const;

    // The clock timer's condition for the daily report and the scheduled sounds:
    // the report time reads as a time of day other than 00:00.
    static bool ClockStepsEnabled(const QByteArray& reportTime);

    // The clock timer's scheduled-sound step: PlayScheduledSound for the slots in
    // the order 0, 2, 3, 1, each result stored back as that slot's played flag.
    void PlayScheduledSounds(std::array<bool, 4>& TimePlayed);

private:
    const Clock& clock_;
    ServiceHoursStore& store_;
};
