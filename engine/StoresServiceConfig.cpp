#include "StoresServiceConfig.h"

#include "ConfigStores.h"
#include "CounterList.h"
#include "GroupConfig.h"
#include "SecondaryLists.h"
#include "WholeNumber.h"

#include <algorithm>

namespace {

// An entry that does not read as a number names no counter, and the entries after
// it are still read.
bool listNames(const CounterList& list, int counter)
{
    const auto& entries = list.entries();
    return std::any_of(entries.begin(), entries.end(),
                       [counter](const QByteArray& entry) { return readWholeNumber(entry) == counter; });
}

bool validKey(int key) { return key >= 1 && key <= 20; }
bool validGroup(int group) { return group >= 1 && group <= 7; }

} // namespace

bool StoresServiceConfig::primaryListNames(int key, int counter) const
{
    return validKey(key) && listNames(stores_.groups().cboTables(key - 1), counter);
}

bool StoresServiceConfig::secondaryListNames(int key, int counter) const
{
    return validKey(key) && listNames(stores_.secondaryLists().cboTables(key - 1), counter);
}

bool StoresServiceConfig::directGroupNames(int group, int counter) const
{
    return validGroup(group) && listNames(stores_.groups().cboDirect(group - 1), counter);
}

std::optional<int> StoresServiceConfig::directGroupPrintKey(int group) const
{
    if (!validGroup(group))
        return std::nullopt;
    const std::optional<int> key = stores_.groups().printKeyOfGroup(group);
    // A key is a byte.
    if (!key || *key < 0 || *key > 255)
        return std::nullopt;
    return key;
}

bool StoresServiceConfig::transferDirect() const
{
    return stores_.groups().chkDirect() == 1;
}

bool StoresServiceConfig::sortAfterTransfer() const
{
    return stores_.groups().chkSort() == 1;
}

bool StoresServiceConfig::sortThreeDigits() const
{
    return stores_.groups().optLenNum(0);
}

int StoresServiceConfig::searchGroups(int counter) const
{
    return stores_.groups().SearchGroups(qint16(counter));
}
