#include "SoundSettings.h"

#include "QuotedList.h"
#include "WholeNumber.h"

namespace {

// A count line, then that many plus one entries. An unreadable or negative count
// means an empty list; a count larger than the file holds takes what is there.
// False when anything of the list was missing or could not be kept.
bool readList(QuotedListReader& in, QList<QByteArray>* list)
{
    QByteArray value;
    if (!in.next(&value))
        return false;
    const std::optional<int> last = readWholeNumber(value);
    if (!last)
        return false;
    bool whole = *last >= -1;
    // A value the file could not hold again (a stray quote, a line break) keeps its
    // place, so later entries keep their sound codes, but names no file.
    for (int i = 0; i <= *last; ++i) {
        if (!in.next(&value))
            return false;
        const bool storable = SoundSettings::isStorablePath(value);
        whole = whole && storable;
        list->append(storable ? value : QByteArray());
    }
    return whole;
}

void writeList(QuotedListWriter& out, const QList<QByteArray>& list)
{
    out.number(list.size() - 1);
    for (const QByteArray& entry : list)
        out.text(entry);
}

// A check box takes 0, 1 or 2; anything else is not applied (false).
bool applyCheck(const std::optional<int>& v, int* box)
{
    if (!v || *v < 0 || *v > 2)
        return false;
    *box = *v;
    return true;
}

// Blank lines may end a file; anything else there is more than the format holds.
bool onlyLineEndsLeft(QuotedListReader& in)
{
    QByteArray value;
    while (in.next(&value)) {
        if (!value.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

bool SoundSettings::isStorablePath(const QByteArray& path)
{
    return isQuotedListSafe(path);
}

bool SoundSettings::load(const QByteArray& file)
{
    QuotedListReader in(file);
    bool whole = readList(in, &lstFilename);
    whole = readList(in, &lstMusic) && whole;
    for (QList<QByteArray>& list : lstSpeaKer)
        whole = readList(in, &list) && whole;

    QByteArray languages, volume, playMusic, version, join;
    whole = in.next(&languages) && whole;
    whole = in.next(&volume) && whole;
    whole = in.next(&playMusic) && whole;
    whole = in.next(&version) && whole;
    whole = in.next(&join) && whole;

    // Any whole number is kept: the bar shows what it can, the file keeps the rest.
    if (const auto v = readWholeNumber(volume))
        HSVolume = *v;
    else
        whole = false;
    for (int k = 0; k < 3; ++k) {
        // "0" in front, so a missing digit reads as clear.
        const char digit[2] = {'0', k < languages.size() ? languages[k] : '\0'};
        whole = applyCheck(readWholeNumber(QByteArray(digit, k < languages.size() ? 2 : 1)),
                           &chkLanguage[std::size_t(k)])
                && whole;
    }
    whole = languages.size() <= 3 && whole;
    whole = applyCheck(readWholeNumber(playMusic), &chkPlayMusic) && whole;
    whole = applyCheck(readWholeNumber(version), &chkVersion) && whole;
    whole = applyCheck(readWholeNumber(join), &chkJoinNumber) && whole;
    return onlyLineEndsLeft(in) && whole;
}

QByteArray SoundSettings::save() const
{
    QuotedListWriter out;
    writeList(out, lstFilename);
    writeList(out, lstMusic);
    for (const QList<QByteArray>& list : lstSpeaKer)
        writeList(out, list);
    QByteArray languages;
    for (int v : chkLanguage)
        languages += char('0' + v % 10);
    out.text(languages);
    out.text(QByteArray::number(HSVolume));
    out.text(QByteArray::number(chkPlayMusic));
    out.text(QByteArray::number(chkVersion));
    out.text(QByteArray::number(chkJoinNumber));
    return out.bytes();
}
