#include "Tcvn3.h"

#include <array>

namespace {

// Unicode of the bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> HighBytes = {
    0x00C0, 0x1EA2, 0x00C3, 0x00C1, 0x1EA0, 0x1EB6, 0x1EAC, 0x00C8, // 80
    0x1EBA, 0x1EBC, 0x00C9, 0x1EB8, 0x1EC6, 0x00CC, 0x1EC8, 0x0128, // 88
    0x00CD, 0x1ECA, 0x00D2, 0x1ECE, 0x00D5, 0x00D3, 0x1ECC, 0x1ED8, // 90
    0x1EDC, 0x1EDE, 0x1EE0, 0x1EDA, 0x1EE2, 0x00D9, 0x1EE6, 0x0168, // 98
    0x00A0, 0x0102, 0x00C2, 0x00CA, 0x00D4, 0x01A0, 0x01AF, 0x0110, // A0
    0x0103, 0x00E2, 0x00EA, 0x00F4, 0x01A1, 0x01B0, 0x0111, 0x1EB0, // A8
    0x0300, 0x0309, 0x0303, 0x0301, 0x0323, 0x00E0, 0x1EA3, 0x00E3, // B0
    0x00E1, 0x1EA1, 0x1EB2, 0x1EB1, 0x1EB3, 0x1EB5, 0x1EAF, 0x1EB4, // B8
    0x1EAE, 0x1EA6, 0x1EA8, 0x1EAA, 0x1EA4, 0x1EC0, 0x1EB7, 0x1EA7, // C0
    0x1EA9, 0x1EAB, 0x1EA5, 0x1EAD, 0x00E8, 0x1EC2, 0x1EBB, 0x1EBD, // C8
    0x00E9, 0x1EB9, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EBF, 0x1EC7, 0x00EC, // D0
    0x1EC9, 0x1EC4, 0x1EBE, 0x1ED2, 0x0129, 0x00ED, 0x1ECB, 0x00F2, // D8
    0x1ED4, 0x1ECF, 0x00F5, 0x00F3, 0x1ECD, 0x1ED3, 0x1ED5, 0x1ED7, // E0
    0x1ED1, 0x1ED9, 0x1EDD, 0x1EDF, 0x1EE1, 0x1EDB, 0x1EE3, 0x00F9, // E8
    0x1ED6, 0x1EE7, 0x0169, 0x00FA, 0x1EE5, 0x1EEB, 0x1EED, 0x1EEF, // F0
    0x1EE9, 0x1EF1, 0x1EF3, 0x1EF7, 0x1EF9, 0x00FD, 0x1EF5, 0x1ED0, // F8
};

bool isKeptByte(uchar b)
{
    return b < 0x20 || b == 0x7F;
}

std::optional<uchar> byteOf(char16_t u)
{
    if (u >= 0x20 && u < 0x7F)
        return uchar(u);
    if (u >= Tcvn3::KeptByteBase && u < Tcvn3::KeptByteBase + 0x100 && isKeptByte(uchar(u - Tcvn3::KeptByteBase)))
        return uchar(u - Tcvn3::KeptByteBase);
    for (std::size_t i = 0; i < HighBytes.size(); ++i) {
        if (HighBytes[i] == u)
            return uchar(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

namespace Tcvn3 {

QString toUnicode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uchar b = uchar(c);
        if (b >= 0x80)
            out += QChar(HighBytes[b - 0x80]);
        else if (isKeptByte(b))
            out += QChar(char16_t(KeptByteBase + b));
        else
            out += QChar(char16_t(b));
    }
    return out;
}

std::optional<QByteArray> fromUnicode(const QString& text)
{
    auto encode = [](const QString& t) -> std::optional<QByteArray> {
        QByteArray out;
        out.reserve(t.size());
        for (const QChar c : t) {
            const auto b = byteOf(c.unicode());
            if (!b)
                return std::nullopt;
            out += char(*b);
        }
        return out;
    };
    // Character by character first, so a loaded title (which may hold a base
    // letter and a separate tone mark) goes back unchanged; a letter typed as base
    // and combining mark that has no byte of its own is composed.
    if (auto direct = encode(text))
        return direct;
    return encode(text.normalized(QString::NormalizationForm_C));
}

} // namespace Tcvn3

QValidator::State TitleTextValidator::validate(QString& input, int&) const
{
    if (input.contains(u'"'))
        return Invalid;
    const auto bytes = Tcvn3::fromUnicode(input);
    // A line break typed or pasted is no title; kept control bytes from the file are.
    if (!bytes || input.contains(u'\r') || input.contains(u'\n'))
        return Invalid;
    return Acceptable;
}
