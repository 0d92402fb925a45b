// The cache of open packs: three parallel arrays (pack, name as the caller gave it, reference
// count) in the order the packs were first opened, searched linearly for the first exact name.
// A name not in the cache is read from disk (base directory + name, or the name alone while no
// base directory is set) and enters with count 1; every release takes one away and the pack is
// closed and removed at zero, so a later request reads the file anew.
#include "resources/resource_manager.h"

namespace {

int findPack(const ResourceManager& manager, const std::string& packName)
{
    for (size_t i = 0; i < manager.packNames.size(); ++i) {
        if (manager.packNames[i] == packName)
            return static_cast<int>(i);
    }
    return -1;
}

// Takes one reference from pack i and closes it at zero.
void dropPackReference(ResourceManager& manager, size_t i)
{
    manager.packCounts[i] -= 1;
    if (manager.packCounts[i] > 0)
        return;
    destroyPack(manager.packs[i]);
    manager.packs.erase(manager.packs.begin() + static_cast<std::ptrdiff_t>(i));
    manager.packNames.erase(manager.packNames.begin() + static_cast<std::ptrdiff_t>(i));
    manager.packCounts.erase(manager.packCounts.begin() + static_cast<std::ptrdiff_t>(i));
}

} // namespace

ResourceManager::~ResourceManager()
{
    for (PackFile* pack : packs)
        destroyPack(pack);
}

void setBaseDirectory(ResourceManager& manager, const std::string& directory)
{
    manager.baseDirectory = directory;
}

PackFile* acquirePack(ResourceManager& manager, const std::string& packName)
{
    int i = findPack(manager, packName);
    if (i >= 0) {
        manager.packCounts[static_cast<size_t>(i)] += 1;
        return manager.packs[static_cast<size_t>(i)];
    }
    // A base directory starting with '0' means none; otherwise it already ends with its separator.
    const std::string& base = manager.baseDirectory;
    std::string path = (!base.empty() && base[0] == '0') ? packName : base + packName;
    PackFile* pack = readPack(path); // ends the process when the pack cannot be read
    manager.packs.push_back(pack);
    manager.packNames.push_back(packName);
    manager.packCounts.push_back(1);
    return pack;
}

GLuint getTexture(ResourceManager& manager, const std::string& packName, const std::string& entryName)
{
    return acquireEntryTexture(*acquirePack(manager, packName), entryName);
}

EntryBytes getEntryBytes(ResourceManager& manager, const std::string& packName, const std::string& entryName)
{
    return findEntryBytes(*acquirePack(manager, packName), entryName);
}

void releaseTexture(ResourceManager& manager, const std::string& packName, GLuint texture)
{
    int i = findPack(manager, packName);
    if (i < 0)
        return;
    releaseEntryTexture(*manager.packs[static_cast<size_t>(i)], texture);
    dropPackReference(manager, static_cast<size_t>(i));
}

void releasePack(ResourceManager& manager, const std::string& packName)
{
    int i = findPack(manager, packName);
    if (i < 0)
        return;
    dropPackReference(manager, static_cast<size_t>(i));
}
