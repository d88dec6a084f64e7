#include "Rtf.h"
#include "VniText.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00;

QByteArray fixture()
{
    QFile f(TEST_FIXTURES "/rtfText_legacy");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RtfRead, LegacyControlFileLoadsWithItsThreeColours)
{
    const Rtf::ReadResult r = Rtf::read(fixture());
    ASSERT_TRUE(r.isRtf);
    EXPECT_TRUE(r.complete);
    const std::vector<Rtf::Run> expected = {
        {"K\xEDnh cha\xF8o", kRed},
        {" quy\xF9 kha\xF9" "ch\n", kGreen},
        {"\xF1" "e\xE1n qua\xE0y", kYellow},
    };
    EXPECT_EQ(r.document.runs, expected);
    EXPECT_EQ(VniText::toUnicode(r.document.plainText()), QStringLiteral("Kính chào quý khách\nđến quầy"));
}

TEST(RtfRead, ControlWordsSymbolsAndDestinations)
{
    struct Case {
        const char* rtf;
        QByteArray text;
    };
    const Case cases[] = {
        {R"({\rtf1 a\par b\line c\tab d})", "a\nb\nc\td"},
        {R"({\rtf1 \{x\}\\})", "{x}\\"},
        {R"({\rtf1 a{\*\unknown hidden {deeper}}b})", "ab"},
        {R"({\rtf1 {\fonttbl{\f0 Arial;}}{\info{\title T}}{\stylesheet{\s0 Normal;}}x})", "x"},
        {R"({\rtf1 a\bin3 {}\b})", "ab"},
        {R"({\rtf1 a\bin99999 xyz})", "a"},
        {R"({\rtf1 caf\u233?s})", "caf?s"},               // no converter: the fallback stays
        {R"({\rtf1 \'4a\'zz\'4)", "Jzz4"},                  // a broken escape stands for nothing
        {R"({\rtf1 x\par})", "x"},                          // the final mark is the document's end
        {R"({\rtf1 x\par\par})", "x\n"},
        {R"({\rtf1 a\~b\_c\-d})", "a b-cd"},
        {"{\\rtf1 a\\\r\nb}", "a\nb"},
        {R"({\rtf1 x} trailing garbage)", "x"},
        {R"({\rtf1 \abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123456789012345 x})", "x"},
    };
    for (const Case& c : cases) {
        const Rtf::ReadResult r = Rtf::read(c.rtf);
        EXPECT_TRUE(r.isRtf) << c.rtf;
        EXPECT_EQ(r.document.plainText(), c.text) << c.rtf;
    }
}

TEST(RtfRead, UnicodeCharactersUseTheConverterAndSkipTheirFallback)
{
    auto toVni = [](char32_t c) { return VniText::fromUnicode(QString::fromUcs4(&c, 1)); };
    EXPECT_EQ(Rtf::read(R"({\rtf1 \u7845?x})", toVni).document.plainText(), "a\xE1x");       // ấ
    EXPECT_EQ(Rtf::read(R"({\rtf1\uc2 \u273\'3f\'3fx})", toVni).document.plainText(), "\xF1x"); // đ, two skipped
    EXPECT_EQ(Rtf::read(R"({\rtf1\uc0 \u-3x})", toVni).document.plainText(), "?x");          // 65533 has no VNI form
}

TEST(RtfRead, ColourIndexesOutsideTheTableAreTheDefaultColour)
{
    const Rtf::ReadResult r = Rtf::read(R"({\rtf1{\colortbl;\red1\green2\blue3;}\cf1 a\cf7 b\cf0 c\plain\cf1 d{\cf0 e}f})");
    const std::vector<Rtf::Run> expected = {
        {"a", qRgb(1, 2, 3)}, {"bc", std::nullopt}, {"d", qRgb(1, 2, 3)}, {"e", std::nullopt}, {"f", qRgb(1, 2, 3)}};
    EXPECT_EQ(r.document.runs, expected);
}

TEST(RtfWrite, LegacyLayoutAndEscapes)
{
    Rtf::Document doc;
    doc.append("a\xE0{\\}\n", kRed);
    doc.append("b\tc", std::nullopt);
    EXPECT_EQ(Rtf::write(doc, "VNI-Times"),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 VNI-Times;}}\r\n"
                         "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                         "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20 a\\'e0\\{\\\\\\}\\par\r\n"
                         "\\cf0 b\\tab c\\par\r\n}\r\n"));
}

TEST(RtfWrite, WhatWeWriteReadsBackAsTheSameTextAndColours)
{
    const std::optional<QRgb> colours[] = {std::nullopt, kRed, kGreen, kYellow, qRgb(1, 2, 3)};
    QRandomGenerator rng(1258);
    for (int round = 0; round < 500; ++round) {
        Rtf::Document doc;
        const int runs = rng.bounded(6);
        for (int i = 0; i < runs; ++i) {
            QByteArray text;
            const int len = rng.bounded(1, 12);
            for (int k = 0; k < len; ++k) {
                const int pick = rng.bounded(10);
                text += pick == 0 ? '\n' : pick == 1 ? "{}\\ "[rng.bounded(4)] : char(rng.bounded(256));
            }
            doc.append(text, colours[rng.bounded(5)]);
        }
        const Rtf::ReadResult back = Rtf::read(Rtf::write(doc, "VNI-Times"));
        EXPECT_TRUE(back.complete);
        ASSERT_EQ(back.document, doc) << Rtf::write(doc, "VNI-Times").toStdString();
    }
}

TEST(RtfRead, DamagedInputLoadsWhatItCanAndNeverCrashes)
{
    const QByteArray good = fixture();
    ASSERT_FALSE(good.isEmpty());
    // Truncated at every length: never past the input, never more text than bytes.
    for (qsizetype n = 0; n <= good.size(); ++n) {
        const Rtf::ReadResult r = Rtf::read(good.left(n));
        EXPECT_LE(r.document.plainText().size(), n);
        if (n < good.size() - 3) {
            EXPECT_FALSE(r.complete) << n;
        }
    }
    EXPECT_FALSE(Rtf::read("\x00\xFF binary").isRtf);
    EXPECT_EQ(Rtf::read("{\\rtf1 }}}}} x").document.plainText(), QByteArray());
    EXPECT_EQ(Rtf::read("{\\rtf1 {{{ a").document.plainText(), " a");

    // 10,000 random mutations of the legacy file.
    QRandomGenerator rng(6005);
    static const char specials[] = "{}\\'*;0123456789 ";
    for (int round = 0; round < 10000; ++round) {
        QByteArray m = good;
        const int edits = rng.bounded(1, 8);
        for (int e = 0; e < edits && !m.isEmpty(); ++e) {
            const qsizetype at = rng.bounded(m.size());
            switch (rng.bounded(5)) {
            case 0: m[at] = char(rng.bounded(256)); break;
            case 1: m[at] = specials[rng.bounded(int(sizeof specials) - 1)]; break;
            case 2: m.insert(at, specials[rng.bounded(int(sizeof specials) - 1)]); break;
            case 3: m.remove(at, rng.bounded(1, 16)); break;
            case 4: m.truncate(at); break;
            }
        }
        const Rtf::ReadResult r = Rtf::read(m);
        ASSERT_LE(r.document.plainText().size(), m.size()) << m.toStdString();
    }
}

TEST(RtfRead, DeepNestingOfTenMegabytesIsReadWithoutRecursion)
{
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(100000, '{');
    deep += "\\cf1 x";
    deep += QByteArray(10 * 1024 * 1024 - deep.size(), 'a');
    const Rtf::ReadResult open = Rtf::read(deep);
    EXPECT_TRUE(open.isRtf);
    EXPECT_FALSE(open.complete);
    EXPECT_EQ(open.document.plainText().size(), 10 * 1024 * 1024 - 100000 - 12);

    QByteArray balanced = "{\\rtf1 " + QByteArray(100000, '{') + "y" + QByteArray(100000, '}') + "}";
    const Rtf::ReadResult closed = Rtf::read(balanced);
    EXPECT_TRUE(closed.complete);
    EXPECT_EQ(closed.document.plainText(), "y");
}
