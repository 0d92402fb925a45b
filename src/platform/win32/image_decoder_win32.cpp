// IMG_Load_RW for Windows on stb_image. The stream is read whole (from its position to its
// end) and recognised by its signature, as SDL_image recognises pictures; stb_image decodes it
// to R, G, B, A bytes, and a surface with the byte-order masks of that layout takes them over.
// A stream that is not a picture of a known kind, or does not decode, gives null with
// SDL_GetError saying why, and leaves the stream where it started.
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PNM
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "SDL_image.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

bool hasSignature(const std::vector<unsigned char>& bytes)
{
    auto startsWith = [&](const char* magic, size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n", 8) || startsWith("\xff\xd8\xff", 3) || startsWith("BM", 2) ||
        startsWith("GIF87a", 6) || startsWith("GIF89a", 6))
        return true;
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
           (bytes[2] == ' ' || bytes[2] == '\t' || bytes[2] == '\r' || bytes[2] == '\n');
}

// The rest of the stream; false when it cannot be measured or read.
bool readRest(SDL_RWops* src, std::vector<unsigned char>& bytes)
{
    int start = SDL_RWtell(src);
    int end = SDL_RWseek(src, 0, RW_SEEK_END);
    if (start < 0 || end < start) {
        SDL_RWseek(src, start < 0 ? 0 : start, RW_SEEK_SET);
        return false;
    }
    SDL_RWseek(src, start, RW_SEEK_SET);
    bytes.resize(static_cast<size_t>(end - start));
    if (!bytes.empty() &&
        SDL_RWread(src, bytes.data(), 1, static_cast<int>(bytes.size())) != static_cast<int>(bytes.size())) {
        SDL_RWseek(src, start, RW_SEEK_SET);
        return false;
    }
    SDL_RWseek(src, start, RW_SEEK_SET);
    return true;
}

SDL_Surface* decode(SDL_RWops* src)
{
    std::vector<unsigned char> bytes;
    if (!readRest(src, bytes)) {
        SDL_SetError("Couldn't read the picture");
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX) || !hasSignature(bytes)) {
        SDL_SetError("Unsupported image format");
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        SDL_SetError("Couldn't decode the picture: %s", stbi_failure_reason());
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x000000FF, 0x0000FF00,
                                                0x00FF0000, 0xFF000000);
    if (surface) {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        SDL_LockSurface(surface);
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<unsigned char*>(surface->pixels) +
                            static_cast<size_t>(y) * surface->pitch,
                        pixels + static_cast<size_t>(y) * rowBytes, rowBytes);
        SDL_UnlockSurface(surface);
    }
    stbi_image_free(pixels);
    return surface;
}

} // namespace

extern "C" SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc)
{
    if (!src) {
        SDL_SetError("Passed a NULL data source");
        return nullptr;
    }
    SDL_Surface* surface = decode(src);
    if (freesrc)
        SDL_RWclose(src);
    return surface;
}
