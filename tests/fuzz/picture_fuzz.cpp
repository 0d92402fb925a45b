// Pictures through the pack texture path on arbitrary bytes: the header check decides what
// SDL_image may decode (PNG and BMP within the pixel budget), and whatever passes is decoded
// and converted to RGBA. The seeds hold every format SDL_image tells apart by its first bytes,
// so the fuzzer starts from each of them. No GL context is current: the upload reaches no driver.
#include "resources/pack_file.h"
#include "resources/pack_texture.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<PackEntrySource> entries(1);
    entries[0].name = "p";
    entries[0].bytes.assign(data, data + size);
    PackFile* pack = parsePack(encodePack(entries), nullptr);
    if (!pack)
        std::abort();
    GLuint texture = acquireEntryTexture(*pack, "p");
    releaseEntryTexture(*pack, texture);
    if (pack->textureCounts[0] != 0)
        std::abort();
    destroyPack(pack);
    return 0;
}
