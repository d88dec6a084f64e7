#pragma once
#include <QByteArray>
#include <QList>

class QuotedListReader;
class QuotedListWriter;

// One counter list of the settings: the entries the operator added (texts that stand
// for counter numbers, kept as typed) and the edit field of its drop-down box, with the
// entry picked from the drop-down (Delete works on it). Add, Delete and Clear are the
// dialog buttons' rules; the engine reads entries() and names().
class CounterList {
public:
    // An edit field takes at most this many characters: the file keeps only two.
    static constexpr int kMaxEntryLength = 2;

    const QList<QByteArray>& entries() const { return entries_; }
    const QByteArray& editText() const { return editText_; }
    int selectedIndex() const { return selected_; }

    // Typing in the edit field: refused (false) for a text the file cannot hold
    // (longer than two characters, a double quote, a line break). Drops the pick.
    bool setEditText(const QByteArray& text);
    // Picking entry i from the drop-down shows it in the edit field; -1 picks nothing.
    void select(int index);

    // Appends the edit field's text when it is not empty and not already listed as
    // exact text ("5" is still added when "05" is listed). True when it was added.
    bool add();
    // Removes the picked entry, then shows the first remaining one. False when
    // nothing was picked.
    bool removeSelected();
    // Removes every entry and empties the edit field.
    void clear();

    enum class Naming { Named, NotNamed, Unreadable };
    // Whether the list names counter n, reading entries first to last as whole numbers
    // ("5" and "05" both name 5). Stops at the first match, or at the first entry that
    // cannot be read (Unreadable), which the engine treats as the end of its search.
    Naming names(int counter) const;

private:
    friend struct CounterListRecord;
    QList<QByteArray> entries_;
    QByteArray editText_;
    int selected_ = -1;
};

// The two-line record in which a counter list is stored: the number of entries minus
// one (bare), then every entry cut or padded to two characters, run together, quoted.
struct CounterListRecord {
    // "5" -> "05", "12" -> "12", "123" -> "23", "A" -> "0A", "" -> "00".
    static QByteArray storedEntry(const QByteArray& entry);

    static void write(const CounterList& list, QuotedListWriter& out);

    enum class ReadResult { Read, Unreadable, InputEnded };
    // Reads one record into a freshly created (empty) list and shows its first entry.
    // A count that cannot be read, or entries the file could not hold again (a stray
    // double quote in a bare value), leave the list empty and still consume the record,
    // so the records after it stay in step. InputEnded: the file ended first, nothing added.
    static ReadResult read(QuotedListReader& in, CounterList* list);
};
