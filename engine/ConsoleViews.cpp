#include "ConsoleViews.h"

#include "Clock.h"
#include "Console.h"
#include "Platform.h"

ConsoleViews::ConsoleViews(Console& console)
    : console_(console),
      lists_(console.day.lists),
      views(console.dataDir(), console.platform().clock(), console.platform().messageBoxes(), windowPrinter_, lists_,
            console.tickets.textPrinter(), [&console] { return console.link.KeyAddr; })
{
}

QByteArray ConsoleViews::txtPrint()
{
    return views.reportTime();
}

bool ConsoleViews::cmdPrint_Click()
{
    // The clock timer calls this only in the report minute; the store hands over the
    // printouts not yet handed in this minute, so a retry never prints one twice.
    bool done = false;
    views.AutoPrint(console_.platform().clock().now().time(), done);
    return done;
}
