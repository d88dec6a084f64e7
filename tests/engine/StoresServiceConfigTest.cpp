#include "ConfigStores.h"
#include "CounterList.h"
#include "DayLists.h"
#include "GroupConfig.h"
#include "SecondaryLists.h"
#include "StoresServiceConfig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void fill(CounterList& list, std::initializer_list<const char*> entries)
{
    for (const char* e : entries) {
        list.setEditText(e);
        list.add();
    }
}
} // namespace

// The pulls read the live settings: an edit counts at once, and an entry that does
// not read as a number names nobody without hiding the entries after it.
TEST(StoresServiceConfig, PullsReadTheLiveSettings)
{
    QTemporaryDir dir;
    ConfigStores stores(dir.path());
    StoresServiceConfig config(stores);

    GroupConfig& groups = stores.groups();
    fill(groups.cboTables(0), {"x1", "03"});
    fill(stores.secondaryLists().cboTables(1), {"3"});
    fill(groups.cboDirect(2), {"7", "3"});

    EXPECT_TRUE(config.primaryListNames(1, 3)) << "the typo before it hides nothing";
    EXPECT_FALSE(config.primaryListNames(2, 3));
    EXPECT_TRUE(config.secondaryListNames(2, 3));
    EXPECT_TRUE(config.directGroupNames(3, 3));
    EXPECT_EQ(config.searchGroups(7), 3);
    EXPECT_FALSE(config.primaryListNames(0, 3));
    EXPECT_FALSE(config.primaryListNames(21, 3));
    EXPECT_FALSE(config.directGroupNames(8, 3));

    DayLists lists;
    ASSERT_TRUE(lists.AddTicketToKey(1, "1001"));
    ASSERT_TRUE(lists.AddTicketToKey(2, "2002"));
    EXPECT_GT(lists.PrimaryKeysWaiting(3, config), 0);
    EXPECT_GT(lists.SecondKeysWaiting(3, config), 0);
    EXPECT_GT(lists.PullFromPrimaryGroups(3, config), 0);
    EXPECT_GT(lists.FirstWaitingAtCounter(3), 0);
}
