#include "PagesFiles.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {
bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool isLineEnd(char ch) { return ch == '\r' || ch == '\n'; }
}

QByteArray firstQuotedListValue(const QByteArray &file)
{
    qsizetype i = 0;
    while (i < file.size() && isBlank(file[i]))
        ++i;
    if (i < file.size() && file[i] == '"') {
        const qsizetype start = i + 1;
        qsizetype end = start;
        while (end < file.size() && file[end] != '"' && !isLineEnd(file[end]))
            ++end;
        return file.mid(start, end - start);
    }
    qsizetype end = i;
    while (end < file.size() && file[end] != ',' && !isLineEnd(file[end]))
        ++end;
    while (end > i && isBlank(file[end - 1]))
        --end;
    return file.mid(i, end - i);
}

std::optional<QString> runningTextFromTitle(const QByteArray &file)
{
    if (file.isEmpty())
        return std::nullopt; // no value at all
    // A file saved with a UTF-8 signature: the signature is what the three dropped
    // characters were meant for.
    static const QByteArray kSignature = "\xEF\xBB\xBF";
    if (file.startsWith(kSignature))
        return QString::fromUtf8(firstQuotedListValue(file.mid(kSignature.size())));
    const QByteArray value = firstQuotedListValue(file);
    // Text written today is UTF-8; older files are in the Vietnamese code page. Three
    // characters are dropped, never three bytes of a longer UTF-8 letter.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(value);
    if (!utf8.hasError()) {
        qsizetype start = 0;
        for (int dropped = 0; dropped < 3 && start < decoded.size(); ++dropped)
            start += decoded[start].isHighSurrogate() && start + 1 < decoded.size() ? 2 : 1;
        return decoded.mid(start);
    }
    // In the code page every byte is one character.
    return decodeCodePageText(value.mid(3));
}

std::optional<int> pageDelayFromFile(const QByteArray &file)
{
    if (file.isEmpty())
        return std::nullopt;
    const QByteArray value = firstQuotedListValue(file);
    if (value.size() > 9)
        return std::nullopt;
    for (char ch : value) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
    }
    const int seconds = value.isEmpty() ? 0 : value.toInt();
    if (seconds > kMaxPageDelaySeconds)
        return std::nullopt;
    return seconds;
}

QString decodeCodePageText(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP1258");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 8, '\0');
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            // A byte the code page leaves undefined: show a replacement and go on.
            if (errno == EILSEQ && outLeft >= 3) {
                ++inPtr;
                --inLeft;
                memcpy(outPtr, "\xEF\xBF\xBD", 3);
                outPtr += 3;
                outLeft -= 3;
                continue;
            }
            break;
        }
    }
    // Flush a base letter the decoder still holds for a following tone mark.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}
