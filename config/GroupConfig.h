#pragma once
#include "CounterList.h"

#include <QByteArray>
#include <array>
#include <optional>

// Which counters serve which ticket key: 20 primary lists, 7 direct groups with their
// print key, transfer target and key map boxes, 4 direction lists (stored only), the
// "&Transfer direct" and "&Sort" switches and the sort length option. Values are kept
// exactly as typed; the readers below give the numeric reading the engine uses.
// Stored in groups.txt (87 lines).
class GroupConfig {
public:
    static constexpr int kKeyLists = 20;
    static constexpr int kDirectGroups = 7;
    static constexpr int kDirectionLists = 4;
    // The most groups.txt can hold: 87 short lines whose 24 counter lists take two
    // characters an entry; 64 KiB leaves room for hundreds of entries a list.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    GroupConfig();

    // Loads groups.txt into a freshly created model. Reads what it can: a file that
    // ends early keeps the defaults for the rest, a value that cannot be read keeps
    // its default. Never fails.
    void load(const QByteArray& file);
    QByteArray save() const;

    // The lists: cboTables(0..19) primary list of key i+1, cboDirect(0..6) direct
    // group i+1, cboDR(0..3) UP, DOWN, LEFT, RIGHT. An index out of range gives an
    // empty list that is never stored.
    const CounterList& cboTables(int i) const;
    const CounterList& cboDirect(int i) const;
    const CounterList& cboDR(int i) const;
    CounterList& cboTables(int i);
    CounterList& cboDirect(int i);
    CounterList& cboDR(int i);

    // Box texts, index 0..6, as typed.
    QByteArray txtNumInDirect(int i) const;
    QByteArray txtTable(int i) const;
    QByteArray txtKeyMap(int i) const;
    // Refused (false) for a text the file cannot hold (double quote, line break).
    bool setTxtNumInDirect(int i, const QByteArray& text);
    bool setTxtTable(int i, const QByteArray& text);
    bool setTxtKeyMap(int i, const QByteArray& text);

    // Check box values: 0 off, 1 on.
    int chkDirect() const { return chkDirect_; }
    int chkSort() const { return chkSort_; }
    void setChkDirect(bool on) { chkDirect_ = on ? 1 : 0; }
    void setChkSort(bool on) { chkSort_ = on ? 1 : 0; }

    // optLenNum(0) "&3 DIGIT", optLenNum(1) "&4 DIGIT": one group, at most one on.
    // Turning one on turns the other off; turning one off leaves the other alone.
    bool optLenNum(int i) const;
    void setOptLenNum(int i, bool on);

    // The 1-based number of the first direct group that lists counter n, 0 when none
    // does. Entries that cannot be read as whole numbers match nothing.
    qint16 SearchGroups(qint16 n) const;

    // The numeric readings the engine uses: the box text with "00" put in front, read
    // as a whole number (an empty box reads 0); nullopt when it cannot be read or the
    // index is outside 1..7.
    std::optional<int> printKeyOfGroup(int group) const;        // txtNumInDirect(group-1)
    std::optional<int> counterOfTransferTarget(int target) const; // txtTable(target-1)
    std::optional<int> keyMapOfGroup(int group) const;           // txtKeyMap(group-1)

private:
    std::array<CounterList, kKeyLists> tables_;
    std::array<CounterList, kDirectGroups> direct_;
    std::array<CounterList, kDirectionLists> directions_;
    std::array<QByteArray, kDirectGroups> numInDirect_;
    std::array<QByteArray, kDirectGroups> table_;
    std::array<QByteArray, kDirectGroups> keyMap_;
    int chkDirect_ = 0;
    int chkSort_ = 0;
    std::array<bool, 2> optLenNum_{false, false};
    CounterList outOfRange_;
};
