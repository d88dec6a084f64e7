#pragma once
#include "CounterList.h"

#include <QByteArray>
#include <array>

// The second list of counters for each ticket key 1 to 20, consulted after the
// primary lists. Stored in Secgroups.txt (40 lines, one counter list record per key).
class SecondaryLists {
public:
    static constexpr int kKeyLists = 20;
    // The most Secgroups.txt can hold: 20 counter lists of two characters an entry.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    // Loads Secgroups.txt into a freshly created model: what can be read is kept, the
    // rest stays empty. Never fails.
    void load(const QByteArray& file);
    QByteArray save() const;

    // cboTables(i): the secondary list of key i+1, i = 0..19. Out of range: an empty
    // list that is never stored.
    const CounterList& cboTables(int i) const;
    CounterList& cboTables(int i);

private:
    std::array<CounterList, kKeyLists> tables_;
    CounterList outOfRange_;
};
