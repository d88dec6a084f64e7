#include "StartupSettings.h"

#include "LinkState.h"
#include "SettingsStore.h"

#include <QRegularExpression>

#include <cfenv>
#include <climits>
#include <cmath>

namespace {
const QString Section = QStringLiteral("STARTUP");
}

int ReadStartupNumber(const QString& text, int defaultValue)
{
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eEdD][+-]?\\d+)?)"));
    const auto m = leadingNumber.match(text);
    if (!m.hasMatch())
        return 0;
    QString number = m.captured(1);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return 0;
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    if (!(rounded >= double(INT_MIN) && rounded <= double(INT_MAX)))
        return defaultValue;
    return int(rounded);
}

void StartupSettings::LoadStartupSettings(const SettingsStore& store, LinkState& link)
{
    link.ComPortIndex = ReadStartupNumber(store.value(Section, QStringLiteral("COMPORT"), QStringLiteral("1")), 1);
    link.SpeedIndex = ReadStartupNumber(store.value(Section, QStringLiteral("PORTSPEED"), QStringLiteral("1")), 1);
    PosX = ReadStartupNumber(store.value(Section, QStringLiteral("POSX"), QStringLiteral("0")), 0);
    PosY = ReadStartupNumber(store.value(Section, QStringLiteral("POSY"), QStringLiteral("0")), 0);
}

void StartupSettings::SaveStartupSettings(SettingsStore& store, const LinkState& link) const
{
    store.setValue(Section, QStringLiteral("COMPORT"), QString::number(link.ComPortIndex));
    store.setValue(Section, QStringLiteral("PORTSPEED"), QString::number(link.SpeedIndex));
    store.setValue(Section, QStringLiteral("POSX"), QString::number(PosX));
    store.setValue(Section, QStringLiteral("POSY"), QString::number(PosY));
    store.sync();
}
