// The model reader on arbitrary bytes stored as a pack entry. Every part it returns must lie
// inside the entry, and loading and destroying the parts leaves the pack and texture counts
// balanced. No GL context is current: texture calls reach no driver.
#include "resources/pack_file.h"
#include "resources/resource_manager.h"
#include "scene/mesh_part.h"
#include "shell/app_state.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        std::string dir = "/tmp/sylvara-model-fuzz-" + std::to_string(getpid()) + "/";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (error)
            std::abort();
        return dir;
    }();
    std::vector<PackEntrySource> entries(1);
    entries[0].name = "model";
    entries[0].bytes.assign(data, data + size);
    if (!writePackFile(folder + "fuzz.pak", entries, nullptr))
        std::abort();
    setBaseDirectory(sceneState.resourceManager, folder);

    std::vector<MeshPart*> parts = readModel("fuzz.pak", "model");
    PackFile* pack = sceneState.resourceManager.packs.empty() ? nullptr : sceneState.resourceManager.packs[0];
    if (!pack)
        std::abort();
    EntryBytes entry = findEntryBytes(*pack, "model");
    const unsigned char* begin = entry.data;
    const unsigned char* end = entry.data + entry.size;
    for (MeshPart* part : parts) {
        size_t t = static_cast<size_t>(part->triangleCount);
        if (part->triangleCount < 0 || part->header < begin || part->material + 60 > end ||
            part->texCoords + 48 * t > end || part->vertices < begin)
            std::abort();
    }
    for (MeshPart* part : parts)
        destroyMeshPart(part);
    releasePack(sceneState.resourceManager, "fuzz.pak");
    if (!sceneState.resourceManager.packs.empty() || !sceneState.dynamicTextures.textures.empty())
        std::abort();
    return 0;
}
