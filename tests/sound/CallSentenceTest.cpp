#include "CallSentence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> codesOf(const CallSentence& s)
{
    return std::vector<int>(s.codes.begin(), s.codes.begin() + s.count);
}

using Outcome = CallSentence::Outcome;

struct Case {
    const char* what;
    QByteArray text;
    int language;
    bool join;
    std::vector<int> codes;
    Outcome outcome;
};

TEST(CallSentence, CodesForEachCallText)
{
    const Case cases[] = {
        {"worked example, Vietnamese", " 32005    1", 0, false, {10, 2, 0, 0, 5, 11, 3, 16, 1}, Outcome::Complete},
        {"worked example, English", " 32005    1", 2, false, {10, 2, 0, 0, 5, 11, 3, 16, 1}, Outcome::Complete},
        {"worked example, Chinese ends with 17", " 32005    1", 1, false, {10, 2, 0, 0, 5, 11, 3, 16, 1, 17},
         Outcome::Complete},
        {"leading zeros spoken", " 31001    2", 0, false, {10, 1, 0, 0, 1, 11, 3, 16, 2}, Outcome::Complete},
        {"counter 12 joined", "122005    1", 0, true, {10, 2, 0, 0, 5, 11, 23, 16, 1}, Outcome::Complete},
        {"counter 12 not joined", "122005    1", 0, false, {10, 2, 0, 0, 5, 11, 1, 2, 16, 1}, Outcome::Complete},
        {"counter 10 joined", "102005    1", 0, true, {10, 2, 0, 0, 5, 11, 21, 16, 1}, Outcome::Complete},
        {"counter 9 joined: joining starts at 10", " 92005    1", 0, true, {10, 2, 0, 0, 5, 11, 9, 16, 1},
         Outcome::Complete},
        {"floor 12", " 32005   12", 0, false, {10, 2, 0, 0, 5, 11, 3, 16, 1, 2}, Outcome::Complete},
        {"floor 01 reads 010", " 32005   01", 0, false, {10, 2, 0, 0, 5, 11, 3, 16, 0, 1}, Outcome::Complete},
        {"floor of two blanks", " 32005     ", 0, false, {10, 2, 0, 0, 5, 11, 3}, Outcome::Complete},
        {"floor 0", " 32005   0", 1, false, {10, 2, 0, 0, 5, 11, 3, 17}, Outcome::Complete},
        {"no floor field", " 32005   ", 0, false, {10, 2, 0, 0, 5, 11, 3}, Outcome::Complete},
        {"FFFFFFF: nothing", " 3FFFFFFF 1", 1, false, {}, Outcome::NoNumber},
        {"AAAAAAA: nothing", " 3AAAAAAA 1", 0, false, {}, Outcome::NoNumber},
        {"A and F in the number are skipped", " 3F0A5   ", 0, false, {10, 0, 5, 11, 3}, Outcome::Complete},
        {"a letter as floor ends the sentence", " 32005   A", 1, false, {10, 2, 0, 0, 5, 11, 3}, Outcome::Broken},
        {"a letter in the number ends it there", " 320x5    1", 0, false, {10, 2, 0}, Outcome::Broken},
        {"a counter that is not a number: nothing", "x 2005    1", 0, false, {}, Outcome::Broken},
        {"counter 45 joined gives a code past the tables", "452005", 0, true, {10, 2, 0, 0, 5, 11, 56},
         Outcome::Complete},
        {"empty text", "", 0, false, {10, 11}, Outcome::Complete},
    };
    for (const Case& c : cases) {
        const CallSentence s = BuildCallSentence(c.text, c.language, c.join);
        EXPECT_EQ(codesOf(s), c.codes) << c.what;
        EXPECT_EQ(int(s.outcome), int(c.outcome)) << c.what;
    }
}

} // namespace
