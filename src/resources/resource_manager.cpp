// Placeholder until the pack files land.
#include "resources/resource_manager.h"

ResourceManager::~ResourceManager() {}

void setBaseDirectory(ResourceManager& manager, const std::string& directory)
{
    manager.baseDirectory = directory;
}
