#pragma once
#include "FloorTable.h"
#include "GroupConfig.h"
#include "SecondaryLists.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The service configuration stores of the data folder: each model is created and its
// file loaded on first use, written back when its dialog closes, and dropped then, so
// the next use reads the file again. Groups and secondary lists are also written at
// program exit; floors only when their dialog closes.
//
// Two safeguards beyond a plain rewrite: a file that exists but could not be read is
// not replaced by the defaults unless the operator changed something, and a model whose
// file could not be written stays in memory (the engine keeps its settings and the next
// close or exit tries again) instead of being dropped.
class ConfigStores {
public:
    static constexpr const char* kGroupsFile = "groups.txt";
    static constexpr const char* kSecondaryFile = "Secgroups.txt";
    static constexpr const char* kFloorsFile = "stair.txt";

    explicit ConfigStores(const QString& dataDir);

    // The live models, created and loaded on first use. Edits count at once.
    GroupConfig& groups() { return *groupsShared(); }
    SecondaryLists& secondaryLists() { return *secondaryListsShared(); }
    FloorTable& floors() { return *floorsShared(); }
    // The same, for a dialog that keeps its model alive while it is open.
    std::shared_ptr<GroupConfig> groupsShared();
    std::shared_ptr<SecondaryLists> secondaryListsShared();
    std::shared_ptr<FloorTable> floorsShared();

    bool isGroupsLoaded() const { return bool(groups_.model); }
    bool isSecondaryListsLoaded() const { return bool(secondary_.model); }
    bool isFloorsLoaded() const { return bool(floors_.model); }

    // The unload of a dialog: writes the model's file and drops the model. `which`
    // names the model the closing dialog was bound to; when it is no longer the live
    // one (the exit already unloaded it) nothing happens. True when the file was written.
    bool closeGroups(const GroupConfig* which = nullptr);
    bool closeSecondaryLists(const SecondaryLists* which = nullptr);
    bool closeFloors(const FloorTable* which = nullptr);

    // Program exit: unloads the groups and then the secondary lists, creating (and
    // loading) each first when it is not loaded, so both files are written again.
    // Floors are left alone.
    void unloadForExit();

    QString filePath(const char* name) const;

private:
    template <typename Model>
    struct Store {
        explicit Store(const char* name) : fileName(name) {}
        const char* fileName;
        std::shared_ptr<Model> model;
        bool loadedFromUnreadable = false;
        QByteArray bytesAtLoad;
    };
    template <typename Model>
    std::shared_ptr<Model> use(Store<Model>& store);
    template <typename Model>
    bool close(Store<Model>& store, const Model* which);

    QString dataDir_;
    Store<GroupConfig> groups_{kGroupsFile};
    Store<SecondaryLists> secondary_{kSecondaryFile};
    Store<FloorTable> floors_{kFloorsFile};
};
