// The model reader on arbitrary bytes stored as a pack entry. Every part it returns must lie
// inside the entry, and loading and destroying the parts leaves the pack and texture counts
// balanced; the dynamic textures it names are generated. No GL context is current: texture
// calls reach no driver.
#include "dyntex/dynamic_texture.h"
#include "resources/limits.h"
#include "resources/pack_file.h"
#include "resources/resource_manager.h"
#include "scene/mesh_part.h"
#include "scene/scene_state.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The pack is put into the manager's cache directly, so no file is written per input; the
    // fuzzer holds one reference of its own and gives it back at the end.
    std::vector<PackEntrySource> entries(1);
    entries[0].name = "model";
    entries[0].bytes.assign(data, data + size);
    PackFile* pack = parsePack(encodePack(entries), nullptr);
    if (!pack)
        std::abort();
    ResourceManager& manager = sceneState.resourceManager;
    manager.packs.push_back(pack);
    manager.packNames.push_back("fuzz.pak");
    manager.packCounts.push_back(1);

    std::vector<MeshPart*> parts = readModel("fuzz.pak", "model");
    EntryBytes entry = findEntryBytes(*pack, "model");
    const unsigned char* begin = entry.data;
    const unsigned char* end = entry.data + entry.size;
    for (MeshPart* part : parts) {
        size_t t = static_cast<size_t>(part->triangleCount);
        if (part->triangleCount < 0 || part->header < begin || part->material + 60 > end ||
            part->texCoords + 48 * t > end || part->vertices < begin)
            std::abort();
    }
    // The generators of the dynamic textures the model names run as in a frame, twice (Fire
    // carries state from one frame to the next), within the budget of all live textures.
    int64_t livePixels = 0;
    for (const DynamicTexture* texture : sceneState.dynamicTextures.textures)
        livePixels += int64_t(texture->width) * texture->height;
    if (livePixels > kDynamicTexturePixelBudget)
        std::abort();
    updateAll(sceneState.dynamicTextures, 1000);
    updateAll(sceneState.dynamicTextures, 1050);
    for (MeshPart* part : parts)
        destroyMeshPart(part);
    releasePack(manager, "fuzz.pak"); // the reference readModel leaves to its caller
    releasePack(manager, "fuzz.pak"); // the fuzzer's own
    if (!manager.packs.empty() || !sceneState.dynamicTextures.textures.empty())
        std::abort();
    return 0;
}
