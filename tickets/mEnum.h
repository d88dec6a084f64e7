#pragma once
#include <QString>

#include <array>

// Counts from the stored day files: per counter 1..15, the slots of its list that
// hold a ticket number (not "0000", not blank), whatever their state. It only
// reads: no list, running number or file of the day changes.
//
// The three arrays are the accumulators the count views work with: EnumDay and
// EnumMonth add into TableCount; the views clear it and copy or add the results
// into YearCount and ToDateCount. Counts are 32-bit: a busy counter's year total
// passes 32,767.
class mEnum {
public:
    static constexpr int Counters = 15;
    using Counts = std::array<qint32, Counters + 1>; // index 1..15; 0 unused

    // Which reader counts a file. Auto looks only at the 15 numbers lines at their
    // fixed offsets when the file is whole (its size and line ends where a whole
    // file has them) and reads value by value otherwise; Lines always reads value by
    // value. Both give the same counts for a whole file.
    enum class Reader { Auto, Lines };

    // A whole day file has about 528,000 bytes; a larger one is damaged, and what
    // the bound held of it counts.
    static constexpr qint64 MaxFileBytes = 1 << 20;

    explicit mEnum(QString dataDir);

    Counts TableCount{};
    Counts YearCount{};
    Counts ToDateCount{};

    // Adds the counts of the day file at path into TableCount; a missing or
    // unreadable file adds nothing, a file that ends early counts the counters whose
    // numbers lines it holds. The date in the name counts, not the file's day stamp.
    void EnumDay(const QString& path);
    // EnumDay for the files of days 1..31 of the month: a month outside 1..12 names
    // no file, days the month lacks simply have none.
    void EnumMonth(int month, int year);
    // The year's total into YearCount: the twelve months counted one by one and
    // added up; TableCount is left cleared.
    void CountYear(int year);

    // The day file of a date in the data folder, "yyMMddnum.txt" with the year's
    // last two digits; empty when month is outside 1..12, day outside 1..31 or year
    // negative (such a date names no file).
    QString dayFilePath(int year, int month, int day) const;

    static void clear(Counts& counts) { counts.fill(0); }
    // to[c] += from[c] for each counter, held at the largest count rather than wrapping.
    static void add(Counts& to, const Counts& from);

    // Adds one file's counts into `into`; false when the file is missing or is no
    // regular file (nothing added). Never blocks.
    static bool countFile(const QString& path, Counts& into, Reader reader = Reader::Auto);

private:
    QString dir_;
};
