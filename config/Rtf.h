#pragma once
#include <QByteArray>
#include <QRgb>

#include <functional>
#include <optional>
#include <vector>

// The Rich Text Format of the message files, as far as they use it: 8-bit text in
// one font, with a text colour per run and paragraph breaks. Other formatting is read
// past and not kept.
namespace Rtf {

struct Run {
    QByteArray text;            // 8-bit characters; '\n' ends a paragraph
    std::optional<QRgb> color;  // none: the automatic (default) colour
    bool operator==(const Run&) const = default;
};

struct Document {
    std::vector<Run> runs;
    // Appends text in a colour, joining it to the last run when that has the same colour.
    void append(const QByteArray& text, std::optional<QRgb> color);
    QByteArray plainText() const;
    bool operator==(const Document&) const = default;
};

struct ReadResult {
    Document document;
    bool isRtf = false;    // the input starts with "{\rtf"; otherwise nothing is read
    bool complete = false; // every group was closed before the input ended
};

// Reads what it can, whatever the input: unbalanced, truncated or binary input gives
// the text read so far. The reader keeps its group stack on the heap, so any nesting
// depth is safe. unicodeChar turns a \uN character into the document's 8-bit
// characters; without it the character's fallback text is kept.
ReadResult read(const QByteArray& rtf, const std::function<QByteArray(char32_t)>& unicodeChar = {});

// Writes a document in the form the legacy rich-text control wrote: a font table
// with the one font, a colour table of the colours used, then the text with \cfN
// switches, \'hh escapes for 8-bit characters and \par for each paragraph end.
QByteArray write(const Document& document, const QByteArray& fontName);

} // namespace Rtf
