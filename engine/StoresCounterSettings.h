#pragma once
#include "CounterSettings.h"

class ConfigStores;

// The handlers' reading of the live floors and direct-group boxes: each call asks
// the stores at that moment, creating a store (and reading its file) on first use.
class StoresCounterSettings : public CounterSettings {
public:
    explicit StoresCounterSettings(ConfigStores& stores) : stores_(stores) {}

    std::optional<QByteArray> floorText(int counter) const override;
    std::optional<int> transferTargetCounter(int target) const override;
    std::optional<int> keyMapOfGroup(int group) const override;

private:
    ConfigStores& stores_;
};
