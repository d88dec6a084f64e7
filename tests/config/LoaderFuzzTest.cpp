#include "FloorTable.h"
#include "GroupConfig.h"
#include "SecondaryLists.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

// Every loader gets random bytes, the empty file and every prefix of a good file. None
// may crash or read past its input (run under a sanitizer to see the latter), and what
// it loaded must save as a well-formed file of the right number of lines.
namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(TEST_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

template <typename Model>
QByteArray loadAndSave(const QByteArray& input)
{
    Model m;
    // A copy that owns exactly the input's bytes, so a sanitizer sees any overrun.
    const QByteArray exact(input.constData(), input.size());
    m.load(exact);
    return m.save();
}

struct Loader {
    const char* name;
    QByteArray (*run)(const QByteArray&);
    const char* goodFile;
    int lines;
    int recordLines;
};

qsizetype nthLineStart(const QByteArray& text, int n)
{
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i)
        pos = text.indexOf("\r\n", pos) + 2;
    return pos;
}

const Loader kLoaders[] = {
    {"groups", &loadAndSave<GroupConfig>, "groups_example.txt", 87, 62},
    {"secondary", &loadAndSave<SecondaryLists>, "Secgroups_example.txt", 40, 40},
    {"floors", &loadAndSave<FloorTable>, "stair_example.txt", 1, 0},
};

void expectWellFormed(const Loader& l, const QByteArray& saved, const QByteArray& input)
{
    ASSERT_EQ(saved.count("\r\n"), l.lines) << l.name << " from " << input.toHex().left(80).constData();
    for (const QByteArray& line : saved.split('\n')) {
        if (line.startsWith('"')) {
            EXPECT_EQ(line.count('"'), 2) << l.name;
        }
    }
}

} // namespace

TEST(LoaderFuzz, EmptyAndRandomInput)
{
    QRandomGenerator rng(20261214);
    const QByteArray alphabet = "\"\r\n,-0123456789 AaTrueFals\x00\xff";
    for (const Loader& l : kLoaders) {
        expectWellFormed(l, l.run(QByteArray()), QByteArray());
        for (int round = 0; round < 3000; ++round) {
            QByteArray input(int(rng.bounded(400)), '\0');
            const bool fromAlphabet = round % 2 == 0; // half of the rounds look nearly like the format
            for (char& c : input)
                c = fromAlphabet ? alphabet[int(rng.bounded(int(alphabet.size())))] : char(rng.bounded(256));
            expectWellFormed(l, l.run(input), input);
        }
    }
}

TEST(LoaderFuzz, FileCutAnywhereKeepsWhatCameBeforeTheCut)
{
    for (const Loader& l : kLoaders) {
        const QByteArray good = fixture(l.goodFile);
        const QByteArray full = l.run(good);
        EXPECT_EQ(full, good) << l.name;
        for (qsizetype cut = 0; cut <= good.size(); ++cut) {
            const QByteArray saved = l.run(good.left(cut));
            expectWellFormed(l, saved, good.left(cut));
            // Cut at a line end, the lines before it come back unchanged; the counter
            // list records (the first recordLines lines) come back whole records only.
            if (cut > 0 && good[cut - 1] == '\n') {
                int lines = int(good.left(cut).count("\r\n"));
                if (lines <= l.recordLines)
                    lines -= lines % 2;
                const QByteArray expected = good.left(nthLineStart(good, lines));
                EXPECT_TRUE(saved.startsWith(expected)) << l.name << " cut after line " << lines;
            }
        }
    }
}
