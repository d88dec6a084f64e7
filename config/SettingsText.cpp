#include "SettingsText.h"

#include <QLineEdit>

QString shownText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QByteArray typedText(const QString& text) { return text.toLatin1(); }

QValidator::State StoredTextValidator::validate(QString& input, int&) const
{
    for (const QChar c : input) {
        if (c == u'"' || c == u'\r' || c == u'\n' || c.unicode() > 0xFF)
            return Invalid;
    }
    return Acceptable;
}

void limitToStoredText(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new StoredTextValidator(edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
}
