#include "StartNumber.h"

#include <QLocale>
#include <QRegularExpression>

#include <cfenv>
#include <cmath>

std::optional<int> ParseStartNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Plain decimal notation only: no exponent ("5e2"), no hex, no words.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)$"));
    if (!plain.match(t).hasMatch())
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
