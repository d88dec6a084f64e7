#pragma once
#include "ServiceConfig.h"

#include <map>
#include <set>

// The service configuration as plain sets, for the list operations' tests.
class FakeServiceConfig : public ServiceConfig {
public:
    bool primaryListNames(int key, int counter) const override { return has(primary, key, counter); }
    bool secondaryListNames(int key, int counter) const override { return has(secondary, key, counter); }
    bool directGroupNames(int group, int counter) const override { return has(direct, group, counter); }
    std::optional<int> directGroupPrintKey(int group) const override
    {
        const auto it = printKey.find(group);
        return it == printKey.end() ? std::optional<int>(0) : it->second;
    }
    bool transferDirect() const override { return direct_; }
    bool sortAfterTransfer() const override { return sort; }
    bool sortThreeDigits() const override { return threeDigits; }
    int searchGroups(int counter) const override
    {
        for (int g = 1; g <= 7; ++g) {
            if (has(direct, g, counter))
                return g;
        }
        return 0;
    }

    std::map<int, std::set<int>> primary, secondary, direct;
    std::map<int, std::optional<int>> printKey;
    bool direct_ = false;
    bool sort = false;
    bool threeDigits = false;

private:
    static bool has(const std::map<int, std::set<int>>& lists, int index, int counter)
    {
        const auto it = lists.find(index);
        return it != lists.end() && it->second.count(counter) != 0;
    }
};
