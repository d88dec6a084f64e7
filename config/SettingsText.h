#pragma once
#include <QByteArray>
#include <QString>
#include <QValidator>

class QLineEdit;

// Settings texts are 8-bit in their files. The dialogs show and take them one byte per
// character (Latin-1), so a loaded text that is not edited goes back byte for byte.
QString shownText(const QByteArray& bytes);
QByteArray typedText(const QString& text);

// Refuses what a settings file cannot hold: a double quote, a line break, or a
// character that has no single byte.
class StoredTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A text box that takes settings text only, at most maxLength characters (0: no limit).
void limitToStoredText(QLineEdit* edit, int maxLength = 0);
