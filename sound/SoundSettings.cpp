#include "SoundSettings.h"

#include "QuotedList.h"
#include "WholeNumber.h"

namespace {

// A count line, then that many plus one entries. An unreadable or negative count
// means an empty list; a count larger than the file holds takes what is there.
void readList(QuotedListReader& in, QList<QByteArray>* list)
{
    QByteArray value;
    if (!in.next(&value))
        return;
    const std::optional<int> last = readWholeNumber(value);
    if (!last)
        return;
    // A value the file could not hold again (a stray quote, a line break) keeps its
    // place, so later entries keep their sound codes, but names no file.
    for (int i = 0; i <= *last && in.next(&value); ++i)
        list->append(SoundSettings::isStorablePath(value) ? value : QByteArray());
}

void writeList(QuotedListWriter& out, const QList<QByteArray>& list)
{
    out.number(list.size() - 1);
    for (const QByteArray& entry : list)
        out.text(entry);
}

// A check box takes 0, 1 or 2; anything else is not applied.
void applyCheck(const std::optional<int>& v, int* box)
{
    if (v && *v >= 0 && *v <= 2)
        *box = *v;
}

} // namespace

bool SoundSettings::isStorablePath(const QByteArray& path)
{
    return isQuotedListSafe(path);
}

void SoundSettings::load(const QByteArray& file)
{
    QuotedListReader in(file);
    readList(in, &lstFilename);
    readList(in, &lstMusic);
    for (QList<QByteArray>& list : lstSpeaKer)
        readList(in, &list);

    QByteArray languages, volume, playMusic, version, join;
    in.next(&languages);
    in.next(&volume);
    in.next(&playMusic);
    in.next(&version);
    in.next(&join);

    if (const auto v = readWholeNumber(volume); v && *v >= 0 && *v <= kVolumeMax)
        HSVolume = *v;
    for (int k = 0; k < 3; ++k) {
        // "0" in front, so a missing digit reads as clear.
        const char digit[2] = {'0', k < languages.size() ? languages[k] : '\0'};
        applyCheck(readWholeNumber(QByteArray(digit, k < languages.size() ? 2 : 1)), &chkLanguage[std::size_t(k)]);
    }
    applyCheck(readWholeNumber(playMusic), &chkPlayMusic);
    applyCheck(readWholeNumber(version), &chkVersion);
    applyCheck(readWholeNumber(join), &chkJoinNumber);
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
