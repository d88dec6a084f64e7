#include "SettingsPassword.h"

#include "SettingsStore.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <array>
#include <cctype>

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing
// about how much of a guess was right.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Exactly `bytes` bytes written as hexadecimal digits, or nothing.
QByteArray fromHex(const QString& text, int bytes)
{
    if (text.size() != 2 * bytes)
        return {};
    for (QChar c : text) {
        if (c.unicode() > 0x7f || !std::isxdigit(c.unicode()))
            return {};
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

SettingsPassword::SettingsPassword(SettingsStore& store) : store_(store) {}

QString SettingsPassword::stored(const char* key) const
{
    return store_.value(QString::fromLatin1(Section), QString::fromLatin1(key), QString());
}

QByteArray SettingsPassword::derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              HashBytes);
}

bool SettingsPassword::matches(const QString& entry)
{
    const QString hashText = stored(HashKey);
    const QString plain = stored(PlainKey);
    if (!hashText.isEmpty()) {
        const QByteArray hash = fromHex(hashText, HashBytes);
        const QByteArray salt = fromHex(stored(SaltKey), SaltBytes);
        bool ok = false;
        const int iterations = stored(IterationsKey).toInt(&ok);
        if (hash.isEmpty() || salt.isEmpty() || !ok || iterations < 1 || iterations > MaxIterations)
            return false;
        if (!sameBytes(derive(entry, salt, iterations), hash))
            return false;
        // A plain value written beside the hash (an older program) does not stay.
        if (!plain.isEmpty())
            store_.setValue(QString::fromLatin1(Section), QString::fromLatin1(PlainKey), QString());
        return true;
    }
    // Digests of equal length, so the comparison's time does not depend on the entry.
    const auto digest = [](const QString& t) { return QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha256); };
    if (!sameBytes(digest(entry), digest(plain)))
        return false;
    if (!plain.isEmpty())
        change(entry);
    return true;
}

void SettingsPassword::upgradePlain()
{
    const QString plain = stored(PlainKey);
    if (plain.isEmpty())
        return;
    if (stored(HashKey).isEmpty()) {
        change(plain);
        return;
    }
    // Beside a hash a plain value is not the password: it only must not stay.
    store_.setValue(QString::fromLatin1(Section), QString::fromLatin1(PlainKey), QString());
    store_.sync();
}

void SettingsPassword::change(const QString& password)
{
    if (password.isEmpty()) {
        store({}, {}, 0);
        return;
    }
    std::array<quint32, SaltBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), SaltBytes);
    store(derive(password, salt, Iterations), salt, Iterations);
}

void SettingsPassword::store(const QByteArray& hash, const QByteArray& salt, int iterations)
{
    const QString section = QString::fromLatin1(Section);
    store_.setValue(section, QString::fromLatin1(HashKey), QString::fromLatin1(hash.toHex()));
    store_.setValue(section, QString::fromLatin1(SaltKey), QString::fromLatin1(salt.toHex()));
    store_.setValue(section, QString::fromLatin1(IterationsKey), iterations ? QString::number(iterations) : QString());
    // The plain value of older settings files never stays beside the hash.
    store_.setValue(section, QString::fromLatin1(PlainKey), QString());
    store_.sync();
}
