#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <array>

// The sound codes of one call sentence, built from the call text: the counter
// field (characters 1-2, right-aligned), the number field (3-9: the ticket number
// and three blanks) and the floor field (10-11, as far as the text reaches).
struct CallSentence {
    enum class Outcome {
        Complete,  // every code of the sentence
        NoNumber,  // the number field is FFFFFFF or AAAAAAA: nothing to say
        Broken,    // a character that should be a digit is not: the codes up to there
    };
    // Opening, 7 digits, before-counter, 2 counter codes, before-floor, 2 floor
    // digits, Chinese closing word.
    static constexpr int kMaxCodes = 15;

    std::array<qint16, kMaxCodes> codes{};
    int count = 0;
    Outcome outcome = Outcome::Complete;
};

// Builds the sentence of a call in language (1 adds the Chinese closing word);
// joinNumber speaks counters 10 and above as one word. Allocates nothing.
CallSentence BuildCallSentence(const QByteArray& text, int language, bool joinNumber);
