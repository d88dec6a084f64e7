#include "StoresCounterSettings.h"

#include "ConfigStores.h"

std::optional<QByteArray> StoresCounterSettings::floorText(int counter) const
{
    if (counter < 1 || counter > FloorTable::kCounters)
        return std::nullopt;
    return stores_.floors().txtStair(counter);
}

std::optional<int> StoresCounterSettings::transferTargetCounter(int target) const
{
    return stores_.groups().counterOfTransferTarget(target);
}

std::optional<int> StoresCounterSettings::keyMapOfGroup(int group) const
{
    return stores_.groups().keyMapOfGroup(group);
}
