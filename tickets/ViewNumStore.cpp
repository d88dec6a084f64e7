#include "ViewNumStore.h"

#include "CounterLists.h"
#include "DayReport.h"
#include "Files.h"
#include "QuotedList.h"
#include "TextPrinter.h"
#include "mTime.h"

#include <QDir>
#include <QFile>
#include <QTime>

namespace {

// time1.tmr holds one short value; a larger file is not read past this.
constexpr qint64 kReadLimit = 4096;
// What the box keeps of a value that is not a time of day.
constexpr qsizetype kTextLimit = 64;

QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}

} // namespace

ViewNumStore::ViewNumStore(QString dataDir, const CounterLists& lists, TextPrinter& printer,
                           std::function<int()> keyAddr)
    : dir_(std::move(dataDir)), lists_(lists), printer_(printer), keyAddr_(std::move(keyAddr))
{
}

QString ViewNumStore::filePath() const
{
    return QDir(dir_).filePath(QLatin1String(kFileName));
}

void ViewNumStore::ensureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    txtPrint_ = kNoReport;
    LoadPrintTime();
}

QByteArray ViewNumStore::txtPrint()
{
    ensureLoaded();
    return txtPrint_;
}

bool ViewNumStore::setTxtPrint(const QByteArray& text)
{
    ensureLoaded();
    if (!isQuotedListSafe(text))
        return false;
    txtPrint_ = text;
    return true;
}

void ViewNumStore::LoadPrintTime()
{
    QFile f(filePath());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    QByteArray value;
    if (!QuotedListReader(f.read(kReadLimit)).next(&value))
        return;
    if (const auto t = mTime::ReadTimeOfDay(value))
        txtPrint_ = twoDigits(t->hour) + ':' + twoDigits(t->minute);
    else if (isQuotedListSafe(value))
        txtPrint_ = value.left(kTextLimit);
}

bool ViewNumStore::SavePrintTime()
{
    ensureLoaded();
    return Files::writeAtomic(filePath(), QuotedListWriter().text(txtPrint_).bytes());
}

quint8 ViewNumStore::reportPrinter() const
{
    return keyAddr_ && keyAddr_() == 170 ? 253 : 254;
}

bool ViewNumStore::PrintNumber(int fromCounter, int* next)
{
    const quint8 printer = reportPrinter();
    for (int i = qMax(1, fromCounter); i <= CounterLists::Counters; ++i) {
        if (!printer_.printText(printer, DayReport::TableReport(i, DayReport::Entries(lists_, i)))) {
            if (next)
                *next = i;
            return false;
        }
    }
    if (next)
        *next = CounterLists::Counters + 1;
    return true;
}

bool ViewNumStore::AutoPrint(const QTime& now, bool& AutoPrintDone)
{
    const auto t = mTime::ReadTimeOfDay(txtPrint());
    if (!t || t->minutes() == 0)
        return false;
    if (now.hour() != t->hour || now.minute() != t->minute) {
        resumeCounter_ = 1;
        return true;
    }
    if (!AutoPrintDone) {
        int next = 1;
        const bool handed = PrintNumber(resumeCounter_, &next);
        resumeCounter_ = handed ? 1 : next;
        AutoPrintDone = handed;
    }
    return true;
}
