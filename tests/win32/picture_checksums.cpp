// Prints one line per entry of the packs named on the command line: the pack, the entry, and
// for a picture its size and a checksum of its pixels as R, G, B, A bytes row by row ("-" when
// the entry does not decode). Built for Linux with SDL_image and for Windows with the stb_image
// decoder; scripts/test-windows compares the two outputs, which must be the same.
#include "resources/pack_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifdef main
#undef main
#endif

namespace {

uint64_t checksumRgba(SDL_Surface* decoded)
{
    SDL_PixelFormat rgba = {};
    rgba.BitsPerPixel = 32;
    rgba.BytesPerPixel = 4;
    rgba.Rmask = 0x000000FF;
    rgba.Gmask = 0x0000FF00;
    rgba.Bmask = 0x00FF0000;
    rgba.Amask = 0xFF000000;
    rgba.Rshift = 0;
    rgba.Gshift = 8;
    rgba.Bshift = 16;
    rgba.Ashift = 24;
    rgba.alpha = 255;
    SDL_Surface* converted = SDL_ConvertSurface(decoded, &rgba, SDL_SWSURFACE);
    if (!converted)
        return 0;
    uint64_t hash = 1469598103934665603ull; // FNV-1a, 64 bits
    SDL_LockSurface(converted);
    for (int y = 0; y < converted->h; ++y) {
        const unsigned char* row =
            static_cast<const unsigned char*>(converted->pixels) + y * converted->pitch;
        for (int i = 0; i < converted->w * 4; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return hash;
}

} // namespace

int main(int argc, char** argv)
{
    int pictures = 0;
    for (int i = 1; i < argc; ++i) {
        std::string problem;
        PackFile* pack = loadPack(argv[i], &problem);
        if (!pack) {
            std::fprintf(stderr, "%s: %s\n", argv[i], problem.c_str());
            return 1;
        }
        std::string packName = argv[i];
        packName = packName.substr(packName.find_last_of("/\\") + 1);
        for (size_t e = 0; e < pack->names.size(); ++e) {
            std::vector<unsigned char> scratch;
            const EntryBytes bytes = entryBytesOnce(*pack, e, scratch);
            SDL_RWops* stream = SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
            SDL_Surface* decoded = stream ? IMG_Load_RW(stream, 1) : nullptr;
            if (!decoded) {
                std::printf("%s %s -\n", packName.c_str(), pack->names[e].c_str());
                continue;
            }
            ++pictures;
            std::printf("%s %s %dx%d %016llx\n", packName.c_str(), pack->names[e].c_str(), decoded->w,
                        decoded->h, static_cast<unsigned long long>(checksumRgba(decoded)));
            SDL_FreeSurface(decoded);
        }
        destroyPack(pack);
    }
    std::fprintf(stderr, "%d pictures\n", pictures);
    return 0;
}
