#include "TicketTitles.h"

#include "Files.h"
#include "QuotedList.h"
#include "WholeNumber.h"

#include <QDir>
#include <QFile>

void TicketTitles::LoadTitle(const QByteArray& bytes)
{
    QuotedListReader reader(bytes);
    QByteArray value;
    for (QByteArray& title : txtTitle) {
        if (!reader.next(&value))
            return;
        title = value;
    }
    // A check box takes 0, 1 and 2 only; anything else leaves it clear.
    auto checkValue = [](const QByteArray& v) {
        const auto n = readWholeNumber(v);
        return n && *n >= 0 && *n <= 2 ? *n : 0;
    };
    if (!reader.next(&value))
        return;
    chkPrint = checkValue(value);
    if (!reader.next(&value))
        return;
    chkLPT = checkValue(value);
}

QByteArray TicketTitles::SaveTitle() const
{
    QuotedListWriter w;
    // The format has no escape for a double quote: one that came from a file edited
    // by hand is dropped, so the values after it still read back (none can be typed).
    for (QByteArray title : txtTitle)
        w.text(title.removeIf([](char c) { return c == '"'; }));
    w.text(QByteArray::number(chkPrint)).text(QByteArray::number(chkLPT));
    return w.bytes();
}

QString TitleStore::filePath() const
{
    return QDir(dir_).filePath(QString::fromLatin1(TicketTitles::FileName));
}

std::shared_ptr<TicketTitles> TitleStore::titlesShared()
{
    if (!titles_) {
        titles_ = std::make_shared<TicketTitles>();
        QFile f(filePath());
        // Missing or unreadable: empty titles, both switches clear.
        if (f.open(QIODevice::ReadOnly))
            titles_->LoadTitle(f.read(ReadLimit));
    }
    return titles_;
}

TicketTitles& TitleStore::titles()
{
    return *titlesShared();
}

bool TitleStore::SaveTitle()
{
    return Files::writeAtomic(filePath(), titles().SaveTitle());
}
