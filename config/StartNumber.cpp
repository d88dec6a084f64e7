#include "StartNumber.h"

#include <QLocale>

#include <cfenv>
#include <cmath>

std::optional<int> ParseStartNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    // Round half to even, whatever rounding mode the process runs in.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double whole = std::nearbyint(v);
    std::fesetround(old);
    if (whole < 1 || whole > 999)
        return std::nullopt;
    return static_cast<int>(whole);
}
