#pragma once
#include "ServiceConfig.h"

class ConfigStores;

// The engine's reading of the live service configuration: each call asks the
// stores at that moment, creating a store (and reading its file) on first use.
class StoresServiceConfig : public ServiceConfig {
public:
    explicit StoresServiceConfig(ConfigStores& stores) : stores_(stores) {}

    bool primaryListNames(int key, int counter) const override;
    bool secondaryListNames(int key, int counter) const override;
    bool directGroupNames(int group, int counter) const override;
    std::optional<int> directGroupPrintKey(int group) const override;
    bool transferDirect() const override;
    bool sortAfterTransfer() const override;
    bool sortThreeDigits() const override;
    int searchGroups(int counter) const override;

private:
    ConfigStores& stores_;
};
