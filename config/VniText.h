#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// VNI, the 8-bit encoding of Vietnamese in which a letter with its marks takes one or
// two characters (base letter, then one mark character), and Unicode with
// precomposed letters.
//
// Each VNI sequence of the table reads as its precomposed letter and writes back as
// the same sequence. A byte that no sequence covers is kept byte for byte: it reads
// as the Latin-1 character of the same value, or, where that character is itself a
// Vietnamese letter of the table, as a private-use character (U+F700 + byte), so that
// writing the text back gives the very bytes that were read.
namespace VniText {

struct Letter {
    QByteArray vni;  // one or two bytes
    QString unicode; // one precomposed letter
};

// Every letter of the table (134 of them), lower case first.
const std::vector<Letter>& letters();

QString toUnicode(const QByteArray& vni);
// Unicode back to VNI bytes; the text is composed (NFC) first. A character with no
// VNI form becomes "?".
QByteArray fromUnicode(const QString& text);

} // namespace VniText
