#include "DayViews.h"

#include "frmPrintP.h"
#include "frmViewMonth.h"
#include "frmViewNum.h"

DayViews::DayViews(QString dataDir, const Clock& clock, MessageBoxes& boxes, WindowPrinter& windowPrinter,
                   const CounterLists& lists, TextPrinter& printer, std::function<int()> keyAddr)
    : clock_(clock), boxes_(boxes), windowPrinter_(windowPrinter), lists_(lists),
      store_(dataDir, lists, printer, std::move(keyAddr)), counts_(dataDir)
{
}

void DayViews::nViewNumber_Click(QWidget* parent)
{
    frmViewNum view(store_, lists_, parent);
    view.exec();
}

void DayViews::nViewDay_Click(QWidget* parent)
{
    frmPrintP view(counts_, clock_, windowPrinter_, boxes_, parent);
    view.exec();
}

void DayViews::nViewMonth_Click(QWidget* parent)
{
    frmViewMonth view(counts_, clock_, windowPrinter_, boxes_, parent);
    view.exec();
}
