// The process-wide cache of open packs, keyed by the pack name as the caller gave it, each
// with a reference count. A pack is read the first time any caller names it and closed when
// its last reference is given back. Pack names resolve against the base directory by plain
// concatenation; a base directory starting with '0' means none (the name is used as is).
#pragma once

#include "resources/pack_texture.h"

#include <string>
#include <vector>

constexpr const char* noBaseDirectory = "0";

struct ResourceManager {
    std::string baseDirectory = noBaseDirectory;
    std::vector<PackFile*> packs; // owned
    std::vector<std::string> packNames;
    std::vector<int32_t> packCounts;
    ResourceManager() = default;
    ~ResourceManager(); // destroys every pack still open; no GL calls
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
};

void setBaseDirectory(ResourceManager& manager, const std::string& directory);
PackFile* acquirePack(ResourceManager& manager, const std::string& packName); // +1 pack reference
// +1 pack reference and +1 entry texture reference; 0 when missing or undecodable.
GLuint getTexture(ResourceManager& manager, const std::string& packName, const std::string& entryName);
// +1 pack reference; the absent view when there is no such entry.
EntryBytes getEntryBytes(ResourceManager& manager, const std::string& packName, const std::string& entryName);
// Undoes one getTexture (texture as it returned, 0 included); nothing for a pack not open.
void releaseTexture(ResourceManager& manager, const std::string& packName, GLuint texture);
// Undoes one getEntryBytes; nothing for a pack not open.
void releasePack(ResourceManager& manager, const std::string& packName);
