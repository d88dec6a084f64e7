#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QValidator>

#include <optional>

// The TCVN3 (ABC) encoding of the ticket titles: the bytes stay TCVN3 on disk and on
// paper, the operator sees and types Unicode. Printable ASCII stands for itself,
// 0x80-0xFF are the Vietnamese letters. The upper-case letters that the wider
// standard puts among the control characters are left out: a control byte inside
// a printer text would reach the bus and the printer as a command.
//
// A byte with no Unicode counterpart (the control bytes and DEL) is shown as a
// private-use character U+F700 + byte, so a loaded title goes back byte for byte.
namespace Tcvn3 {

constexpr char16_t KeptByteBase = 0xF700;

QString toUnicode(QByteArrayView bytes);
// The TCVN3 bytes of a text; nothing when a character has no TCVN3 byte.
std::optional<QByteArray> fromUnicode(const QString& text);

} // namespace Tcvn3

// A title box: takes only what TCVN3 can hold and a title line can store (no
// double quote, which the title file cannot hold, and no line break).
class TitleTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
