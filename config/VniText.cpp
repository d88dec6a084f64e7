#include "VniText.h"

#include <QHash>

namespace {

constexpr char16_t kGrave = 0x0300, kAcute = 0x0301, kHook = 0x0309, kTilde = 0x0303, kDot = 0x0323;
constexpr char16_t kCircumflex = 0x0302, kBreve = 0x0306, kHorn = 0x031B;
constexpr char16_t kPrivateBase = 0xF700;

// The mark characters of one case, in the tone order grave, acute, hook, tilde, dot.
struct CaseMarks {
    unsigned char tone[5];
    unsigned char circumflex[6]; // plain, then the five tones
    unsigned char breve[6];
    unsigned char i[5];          // the i letters are single characters
    unsigned char oHorn, uHorn, yDot, dStroke;
    char a, e, o, u, y, iLetter;
    char16_t dStrokeUnicode;
};

constexpr CaseMarks kLower{
    {0xF8, 0xF9, 0xFB, 0xF5, 0xEF},
    {0xE2, 0xE0, 0xE1, 0xE5, 0xE3, 0xE4},
    {0xEA, 0xE8, 0xE9, 0xFA, 0xFC, 0xEB},
    {0xEC, 0xED, 0xE6, 0xF3, 0xF2},
    0xF4, 0xF6, 0xEE, 0xF1,
    'a', 'e', 'o', 'u', 'y', 'i', 0x0111};
constexpr CaseMarks kUpper{
    {0xD8, 0xD9, 0xDB, 0xD5, 0xCF},
    {0xC2, 0xC0, 0xC1, 0xC5, 0xC3, 0xC4},
    {0xCA, 0xC8, 0xC9, 0xDA, 0xDC, 0xCB},
    {0xCC, 0xCD, 0xC6, 0xD3, 0xD2},
    0xD4, 0xD6, 0xCE, 0xD1,
    'A', 'E', 'O', 'U', 'Y', 'I', 0x0110};

constexpr char16_t kTones[5] = {kGrave, kAcute, kHook, kTilde, kDot};

QString composed(char base, std::initializer_list<char16_t> marks)
{
    QString s(QChar::fromLatin1(base));
    for (char16_t m : marks)
        s += QChar(m);
    return s.normalized(QString::NormalizationForm_C);
}

QByteArray bytes(std::initializer_list<unsigned char> bs)
{
    QByteArray out;
    for (unsigned char b : bs)
        out += char(b);
    return out;
}

void addCase(const CaseMarks& c, std::vector<VniText::Letter>& out)
{
    auto add = [&out](QByteArray vni, QString unicode) { out.push_back({std::move(vni), std::move(unicode)}); };
    for (char base : {c.a, c.e, c.o, c.u, c.y}) {
        for (int t = 0; t < 5; ++t) {
            // ỵ and Ỵ are single characters of their own.
            if (base == c.y && kTones[t] == kDot)
                continue;
            add(QByteArray(1, base) + char(c.tone[t]), composed(base, {kTones[t]}));
        }
    }
    add(bytes({c.yDot}), composed(c.y, {kDot}));
    for (char base : {c.a, c.e, c.o}) {
        add(QByteArray(1, base) + char(c.circumflex[0]), composed(base, {kCircumflex}));
        for (int t = 0; t < 5; ++t)
            add(QByteArray(1, base) + char(c.circumflex[t + 1]), composed(base, {kCircumflex, kTones[t]}));
    }
    add(QByteArray(1, c.a) + char(c.breve[0]), composed(c.a, {kBreve}));
    for (int t = 0; t < 5; ++t)
        add(QByteArray(1, c.a) + char(c.breve[t + 1]), composed(c.a, {kBreve, kTones[t]}));
    for (const auto& [horn, base] : {std::pair{c.oHorn, c.o}, std::pair{c.uHorn, c.u}}) {
        add(bytes({horn}), composed(base, {kHorn}));
        for (int t = 0; t < 5; ++t)
            add(bytes({horn, c.tone[t]}), composed(base, {kHorn, kTones[t]}));
    }
    for (int t = 0; t < 5; ++t)
        add(bytes({c.i[t]}), composed(c.iLetter, {kTones[t]}));
    add(bytes({c.dStroke}), QString(QChar(c.dStrokeUnicode)));
}

struct Tables {
    std::vector<VniText::Letter> letters;
    QHash<QByteArray, QChar> toUnicode; // one- and two-byte sequences
    QHash<QChar, QByteArray> toVni;
};

const Tables& tables()
{
    static const Tables t = [] {
        Tables t;
        addCase(kLower, t.letters);
        addCase(kUpper, t.letters);
        for (const VniText::Letter& l : t.letters) {
            t.toUnicode.insert(l.vni, l.unicode.at(0));
            t.toVni.insert(l.unicode.at(0), l.vni);
        }
        return t;
    }();
    return t;
}

} // namespace

namespace VniText {

const std::vector<Letter>& letters() { return tables().letters; }

QString toUnicode(const QByteArray& vni)
{
    const Tables& t = tables();
    QString out;
    out.reserve(vni.size());
    const qsizetype n = vni.size();
    for (qsizetype i = 0; i < n;) {
        // The longest sequence wins: a base letter with its mark before the letter alone.
        if (i + 1 < n) {
            const auto it = t.toUnicode.constFind(vni.mid(i, 2));
            if (it != t.toUnicode.cend()) {
                out += *it;
                i += 2;
                continue;
            }
        }
        const auto it = t.toUnicode.constFind(vni.mid(i, 1));
        if (it != t.toUnicode.cend()) {
            out += *it;
        } else {
            const auto b = static_cast<unsigned char>(vni[i]);
            const QChar latin1 = QChar::fromLatin1(char(b));
            // A byte that would read back as a table letter keeps its own character.
            out += t.toVni.contains(latin1) ? QChar(char16_t(kPrivateBase + b)) : latin1;
        }
        ++i;
    }
    return out;
}

QByteArray fromUnicode(const QString& text)
{
    const Tables& t = tables();
    const QString composedText = text.normalized(QString::NormalizationForm_C);
    QByteArray out;
    out.reserve(composedText.size());
    for (qsizetype i = 0; i < composedText.size(); ++i) {
        const QChar c = composedText.at(i);
        const auto it = t.toVni.constFind(c);
        if (it != t.toVni.cend()) {
            out += *it;
        } else if (c.unicode() >= kPrivateBase + 0x80 && c.unicode() <= kPrivateBase + 0xFF) {
            out += char(c.unicode() - kPrivateBase);
        } else if (c.unicode() < 0x100) {
            out += char(c.unicode());
        } else {
            if (c.isHighSurrogate() && i + 1 < composedText.size() && composedText.at(i + 1).isLowSurrogate())
                ++i; // one character, one "?"
            out += '?';
        }
    }
    return out;
}

} // namespace VniText
