#include "Rtf.h"

#include <QSet>

#include <algorithm>

namespace Rtf {

void Document::append(const QByteArray& text, std::optional<QRgb> color)
{
    if (text.isEmpty())
        return;
    if (!runs.empty() && runs.back().color == color)
        runs.back().text += text;
    else
        runs.push_back(Run{text, color});
}

QByteArray Document::plainText() const
{
    QByteArray out;
    for (const Run& r : runs)
        out += r.text;
    return out;
}

namespace {

enum class Destination { Body, ColorTable, Skip };

struct GroupState {
    Destination destination = Destination::Body;
    int colorIndex = 0;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
};

// Groups whose content is not text of the document.
bool isSkippedDestination(const QByteArray& word)
{
    static const QSet<QByteArray> skipped = {
        "fonttbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "fldinst", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable",
        "rsidtbl", "generator", "filetbl", "revtbl", "pgdsctbl", "bkmkstart", "bkmkend", "shppict",
        "nonshppict", "template", "private", "author", "operator", "title", "subject", "doccomm",
    };
    return skipped.contains(word);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpecial(char c) { return c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n'; }

class Reader {
public:
    Reader(const QByteArray& in, const std::function<QByteArray(char32_t)>& unicodeChar)
        : in_(in), unicodeChar_(unicodeChar)
    {
    }

    ReadResult run()
    {
        ReadResult result;
        if (!in_.startsWith("{\\rtf"))
            return result;
        result.isRtf = true;
        const qsizetype n = in_.size();
        while (pos_ < n) {
            const char c = in_[pos_++];
            switch (c) {
            case '{':
                // The stack lives on the heap: deep nesting costs memory, never the call stack.
                stack_.push_back(state_);
                groupStart_ = true;
                skipCount_ = 0;
                continue;
            case '}':
                groupStart_ = false;
                skipCount_ = 0;
                if (stack_.empty())
                    continue; // an unbalanced close: nothing to end
                state_ = stack_.back();
                stack_.pop_back();
                if (stack_.empty()) {
                    result.complete = true;
                    pos_ = n; // the document has ended; what follows is not part of it
                }
                continue;
            case '\\':
                controlSequence();
                groupStart_ = false;
                continue;
            case '\r':
            case '\n':
                continue;
            default: {
                groupStart_ = false;
                if (skipCount_ > 0) {
                    text(QByteArray(1, c));
                    continue;
                }
                // A stretch of plain characters goes in as one piece.
                const qsizetype start = pos_ - 1;
                while (pos_ < n && !isSpecial(in_[pos_]))
                    ++pos_;
                text(in_.mid(start, pos_ - start));
                continue;
            }
            }
        }
        finish(result.document);
        return result;
    }

private:
    void text(const QByteArray& bytes)
    {
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        switch (state_.destination) {
        case Destination::Body:
            doc_.append(bytes, colorOf(state_.colorIndex));
            break;
        case Destination::ColorTable:
            for (char ch : bytes) {
                if (ch == ';')
                    endColorEntry();
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    std::optional<QRgb> colorOf(int index) const
    {
        if (index <= 0 || index >= int(colors_.size()))
            return std::nullopt;
        return colors_[index];
    }

    void endColorEntry()
    {
        if (entryHasColor_)
            colors_.push_back(qRgb(red_, green_, blue_));
        else
            colors_.push_back(std::nullopt);
        red_ = green_ = blue_ = 0;
        entryHasColor_ = false;
    }

    void controlSequence()
    {
        const qsizetype n = in_.size();
        if (pos_ >= n)
            return;
        const char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < n && isLetter(in_[pos_]))
            ++pos_;
        // Words are at most 32 letters; a longer one is nothing we know.
        const QByteArray word = in_.mid(start, std::min<qsizetype>(pos_ - start, 32));
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (pos_ < n && in_[pos_] == '-' && pos_ + 1 < n && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < n && isDigit(in_[pos_])) {
            hasParam = true;
            param = std::min<qint64>(param * 10 + (in_[pos_] - '0'), 1'000'000'000); // clamped, never overflows
            ++pos_;
        }
        if (negative)
            param = -param;
        if (pos_ < n && in_[pos_] == ' ')
            ++pos_; // the delimiting blank belongs to the word
        controlWord(word, hasParam, int(param));
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text(QByteArray(1, c));
            break;
        case '\'': {
            const qsizetype n = in_.size();
            const int hi = pos_ < n ? hexValue(in_[pos_]) : -1;
            const int lo = pos_ + 1 < n ? hexValue(in_[pos_ + 1]) : -1;
            if (hi < 0 || lo < 0)
                break; // a broken escape stands for nothing
            pos_ += 2;
            text(QByteArray(1, char(hi * 16 + lo)));
            break;
        }
        case '*':
            if (groupStart_)
                state_.destination = Destination::Skip;
            break;
        case '~':
            text(" ");
            break;
        case '_':
            text("-");
            break;
        case '\r':
        case '\n':
            text("\n");
            break;
        default:
            break; // \- and other symbols carry no text
        }
    }

    void controlWord(const QByteArray& word, bool hasParam, int param)
    {
        if (groupStart_ && state_.destination != Destination::Skip) {
            if (word == "colortbl") {
                state_.destination = Destination::ColorTable;
                colors_.clear();
                return;
            }
            if (isSkippedDestination(word)) {
                state_.destination = Destination::Skip;
                return;
            }
        }
        if (state_.destination == Destination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (word == "red")
                red_ = v, entryHasColor_ = true;
            else if (word == "green")
                green_ = v, entryHasColor_ = true;
            else if (word == "blue")
                blue_ = v, entryHasColor_ = true;
            return;
        }
        if (word == "bin") {
            // Binary data of the given length: skipped whole, never past the input.
            if (hasParam && param > 0)
                pos_ = std::min<qsizetype>(pos_ + param, in_.size());
            return;
        }
        if (state_.destination == Destination::Skip)
            return;
        if (word == "par" || word == "line") {
            text("\n");
        } else if (word == "tab") {
            text("\t");
        } else if (word == "cf") {
            state_.colorIndex = hasParam ? param : 0;
        } else if (word == "plain") {
            state_.colorIndex = 0;
        } else if (word == "uc") {
            state_.unicodeSkip = std::clamp(hasParam ? param : 1, 0, 16);
        } else if (word == "u" && hasParam) {
            unicode(param < 0 ? param + 65536 : param);
        } else if (skipCount_ > 0) {
            --skipCount_; // a control word in the fallback counts as one character
        }
    }

    void unicode(int code)
    {
        skipCount_ = 0;
        if (unicodeChar_ && code >= 0 && code <= 0xFFFF) {
            text(unicodeChar_(char32_t(code)));
            skipCount_ = state_.unicodeSkip; // the fallback is not needed
        }
        // Without a converter the fallback characters that follow are the text.
    }

    void finish(Document& out)
    {
        // The last paragraph mark belongs to the document's end, not to its text.
        if (!doc_.runs.empty() && doc_.runs.back().text.endsWith('\n')) {
            doc_.runs.back().text.chop(1);
            if (doc_.runs.back().text.isEmpty())
                doc_.runs.pop_back();
        }
        out = std::move(doc_);
    }

    const QByteArray& in_;
    const std::function<QByteArray(char32_t)>& unicodeChar_;
    qsizetype pos_ = 0;
    GroupState state_;
    std::vector<GroupState> stack_;
    bool groupStart_ = false;
    int skipCount_ = 0;
    std::vector<std::optional<QRgb>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool entryHasColor_ = false;
    Document doc_;
};

} // namespace

ReadResult read(const QByteArray& rtf, const std::function<QByteArray(char32_t)>& unicodeChar)
{
    return Reader(rtf, unicodeChar).run();
}

QByteArray write(const Document& document, const QByteArray& fontName)
{
    std::vector<QRgb> table;
    for (const Run& r : document.runs) {
        if (r.color && std::find(table.begin(), table.end(), *r.color) == table.end())
            table.push_back(*r.color);
    }
    auto indexOf = [&table](const std::optional<QRgb>& color) {
        if (!color)
            return 0;
        return int(std::find(table.begin(), table.end(), *color) - table.begin()) + 1;
    };

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 " + fontName
                     + ";}}\r\n";
    if (!table.empty()) {
        out += "{\\colortbl ;";
        for (QRgb c : table)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                   + QByteArray::number(qBlue(c)) + ';';
        out += "}\r\n";
    }
    const int first = document.runs.empty() ? 0 : indexOf(document.runs.front().color);
    out += "\\viewkind4\\uc1\\pard\\cf" + QByteArray::number(first) + "\\f0\\fs20 ";
    int current = first;
    static const char hex[] = "0123456789abcdef";
    for (const Run& r : document.runs) {
        const int index = indexOf(r.color);
        if (index != current) {
            out += "\\cf" + QByteArray::number(index) + ' ';
            current = index;
        }
        for (char ch : r.text) {
            const auto b = static_cast<unsigned char>(ch);
            if (ch == '\n') {
                out += "\\par\r\n";
            } else if (ch == '\t') {
                out += "\\tab ";
            } else if (ch == '\\' || ch == '{' || ch == '}') {
                out += '\\';
                out += ch;
            } else if (b < 0x20 || b >= 0x80) {
                out += "\\'";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += ch;
            }
        }
    }
    out += "\\par\r\n}\r\n";
    return out;
}

} // namespace Rtf
