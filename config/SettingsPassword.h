#pragma once
#include <QByteArray>
#include <QString>

class SettingsStore;

// The settings password: one for the whole installation, no user names. It is kept in
// the per-user settings, section "Password", as a salted PBKDF2-SHA256 hash:
//   Hash        32 bytes in hexadecimal
//   Salt        16 random bytes in hexadecimal
//   Iterations  the hash's iteration count, in decimal
// A plain "Now" value carried over from an older settings file is accepted once, then
// replaced by the hash (and "Now" emptied). Nothing stored means the empty password;
// deleting these keys therefore resets a forgotten password to empty.
class SettingsPassword {
public:
    static constexpr int Iterations = 100000;
    static constexpr int SaltBytes = 16;
    static constexpr int HashBytes = 32;
    // A stored count beyond this is not ours: it would only stall the prompt.
    static constexpr int MaxIterations = 10 * Iterations;

    static constexpr const char* Section = "Password";
    static constexpr const char* HashKey = "Hash";
    static constexpr const char* SaltKey = "Salt";
    static constexpr const char* IterationsKey = "Iterations";
    static constexpr const char* PlainKey = "Now";

    explicit SettingsPassword(SettingsStore& store);

    // Whether entry is the stored password, compared in constant time. The store is read
    // at every call. A stored hash that is damaged (wrong length, not hexadecimal, an
    // absurd count) matches nothing. A match against a plain stored value stores the
    // hash in its place.
    bool matches(const QString& entry);
    // A plain stored value is replaced by its hash now (or dropped, beside a hash), so
    // the file holds no plain password from the first start on.
    void upgradePlain();
    // Stores password as a fresh salted hash; the empty text stores nothing, which is
    // the state of no password.
    void change(const QString& password);

    // PBKDF2-SHA256 of the UTF-8 text.
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);

    // Left by the prompt for the menu item that showed it: the right password was entered.
    bool PasswordOK = false;

private:
    QString stored(const char* key) const;
    void store(const QByteArray& hash, const QByteArray& salt, int iterations);

    SettingsStore& store_;
};
