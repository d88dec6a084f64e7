#include "ConfigStores.h"

#include "Files.h"

#include <QDir>

ConfigStores::ConfigStores(const QString& dataDir)
    : dataDir_(dataDir)
{
}

QString ConfigStores::filePath(const char* name) const
{
    return QDir(dataDir_).filePath(QString::fromLatin1(name));
}

template <typename Model>
std::shared_ptr<Model> ConfigStores::use(Store<Model>& store)
{
    if (store.model)
        return store.model;
    auto model = std::make_shared<Model>();
    QByteArray bytes;
    const Files::ReadResult result = Files::read(filePath(store.fileName), &bytes, Model::kMaxFileBytes);
    // A file larger than its format allows is damaged: what was read of it counts,
    // and the file itself is kept like an unreadable one.
    if (result == Files::ReadResult::Ok || result == Files::ReadResult::TooLarge)
        model->load(bytes);
    store.loadedFromUnreadable = result == Files::ReadResult::Unreadable || result == Files::ReadResult::TooLarge;
    // What an untouched model would write: used to tell whether the operator changed it.
    store.bytesAtLoad = store.loadedFromUnreadable ? model->save() : QByteArray();
    store.model = model;
    return model;
}

template <typename Model>
bool ConfigStores::close(Store<Model>& store, const Model* which)
{
    if (!store.model || (which && which != store.model.get()))
        return false;
    const QByteArray bytes = store.model->save();
    if (store.loadedFromUnreadable && bytes == store.bytesAtLoad) {
        // Defaults only: keep the file we could not read for another try.
        store.model.reset();
        return false;
    }
    if (!Files::writeAtomic(filePath(store.fileName), bytes))
        return false; // the old file is whole; the model stays so its settings survive
    store.model.reset();
    return true;
}

std::shared_ptr<GroupConfig> ConfigStores::groupsShared() { return use(groups_); }
std::shared_ptr<SecondaryLists> ConfigStores::secondaryListsShared() { return use(secondary_); }
std::shared_ptr<FloorTable> ConfigStores::floorsShared() { return use(floors_); }

bool ConfigStores::closeGroups(const GroupConfig* which) { return close(groups_, which); }
bool ConfigStores::closeSecondaryLists(const SecondaryLists* which) { return close(secondary_, which); }
bool ConfigStores::closeFloors(const FloorTable* which) { return close(floors_, which); }

void ConfigStores::unloadForExit()
{
    use(groups_);
    closeGroups();
    use(secondary_);
    closeSecondaryLists();
}
