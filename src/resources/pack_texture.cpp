// Making textures from pack entries. SDL_image decodes the entry from memory, anything that is
// not already R,G,B,A bytes is converted to that layout, and the rows reach GL without padding.
// Only PNG and BMP are decoded, and only when the header asks for no more pixels than the budget
// allows, checked before the decoder allocates for it. Each entry's texture is made once and
// counted per user.
#include "resources/pack_texture.h"

#include "platform/quiet_stderr.h"
#include "resources/byte_cursor.h"
#include "resources/limits.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <type_traits>
#include <vector>

static_assert(std::is_same<GLuint, unsigned int>::value, "PackFile keeps GL texture names as unsigned int");

namespace {

// The R,G,B,A byte order as 32-bit masks of this machine.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 kRedMask = 0xFF000000u, kGreenMask = 0x00FF0000u;
constexpr Uint32 kBlueMask = 0x0000FF00u, kAlphaMask = 0x000000FFu;
#else
constexpr Uint32 kRedMask = 0x000000FFu, kGreenMask = 0x0000FF00u;
constexpr Uint32 kBlueMask = 0x00FF0000u, kAlphaMask = 0xFF000000u;
#endif

bool isRgbaBytes(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    return f->BitsPerPixel == 32 && f->Rmask == kRedMask && f->Gmask == kGreenMask && f->Bmask == kBlueMask &&
           f->Amask == kAlphaMask;
}

// The surface as R,G,B,A bytes: itself when it already is, else a converted copy (owned by the
// caller when it differs from the input); null when the conversion fails.
SDL_Surface* toRgbaBytes(SDL_Surface* surface)
{
    if (isRgbaBytes(surface))
        return surface;
    // A 1x1 surface carries the wanted pixel format; SDL_ConvertSurface copies alpha across and
    // turns a colour key into transparent pixels.
    SDL_Surface* model =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, kRedMask, kGreenMask, kBlueMask, kAlphaMask);
    if (!model)
        return nullptr;
    SDL_Surface* converted = SDL_ConvertSurface(surface, model->format, SDL_SWSURFACE);
    SDL_FreeSurface(model);
    return converted;
}

// Uploads an R,G,B,A surface into the bound texture; rows are handed to GL tightly packed.
void uploadRgba(SDL_Surface* surface)
{
    const int width = surface->w;
    const int height = surface->h;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    const unsigned char* pixels = static_cast<const unsigned char*>(surface->pixels);
    std::vector<unsigned char> packed;
    if (static_cast<size_t>(surface->pitch) != rowBytes && height > 0) {
        packed.resize(rowBytes * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&packed[rowBytes * y], pixels + static_cast<size_t>(surface->pitch) * y, rowBytes);
        pixels = packed.data();
    }
    // Whatever pixel-store state the caller left, these rows have no padding and start at 0.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

// Whether the entry is a picture the saver decodes: a PNG or a BMP (the formats the packs use)
// whose header asks for no more pixels than kLargestPicturePixels and no side longer than a
// texture can be. The decoder allocates the whole surface from the header alone, so a few
// hostile bytes could otherwise ask for gigabytes; any other format is never handed to SDL_image.
bool isDecodablePicture(EntryBytes bytes)
{
    uint32_t width = 0, height = 0;
    static const unsigned char kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size >= 24 && std::memcmp(bytes.data, kPngStart, sizeof kPngStart) == 0) {
        // libpng insists that IHDR comes first; its sizes are big-endian.
        if (std::memcmp(bytes.data + 12, "IHDR", 4) != 0)
            return false;
        const unsigned char* p = bytes.data + 16;
        width = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        height = uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
    } else if (bytes.size >= 26 && bytes.data[0] == 'B' && bytes.data[1] == 'M') {
        ByteCursor cursor = makeCursor(bytes.data, bytes.size);
        uint32_t headerSize = 0;
        skip(cursor, 14);
        readU32(cursor, headerSize);
        if (headerSize == 12) {
            // The old OS/2 header: 16-bit little-endian sizes.
            width = uint32_t(bytes.data[18]) | uint32_t(bytes.data[19]) << 8;
            height = uint32_t(bytes.data[20]) | uint32_t(bytes.data[21]) << 8;
        } else {
            int32_t w = 0, h = 0;
            if (headerSize < 40 || !readI32(cursor, w) || !readI32(cursor, h))
                return false;
            width = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
            height = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
        }
    } else {
        return false;
    }
    if (width == 0 || height == 0 || uint64_t(width) * height > uint64_t(kLargestPicturePixels))
        return false;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const uint32_t limit = largest > 0 ? static_cast<uint32_t>(largest) : 16384u;
    return width <= limit && height <= limit;
}

// Decodes the entry's picture and makes a texture of it; 0 when it is not a picture.
GLuint makeTexture(EntryBytes bytes)
{
    if (!bytes.data || bytes.size > static_cast<uint32_t>(INT_MAX) || !isDecodablePicture(bytes))
        return 0;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
    if (!stream)
        return 0;
    // libpng reports damaged pictures on standard error and SDL_image gives it no handler; the
    // outcome (texture 0) says all there is to say, so it is silenced for the decode.
    int saved = silenceStandardError();
    SDL_Surface* decoded = IMG_Load_RW(stream, 0);
    restoreStandardError(saved);
    SDL_FreeRW(stream);
    if (!decoded)
        return 0;
    SDL_Surface* rgba = toRgbaBytes(decoded);
    GLuint texture = 0;
    if (rgba) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        uploadRgba(rgba);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (rgba != decoded)
            SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(decoded);
    return texture;
}

} // namespace

GLuint acquireEntryTexture(PackFile& pack, const std::string& name)
{
    int found = findEntry(pack, name);
    if (found < 0)
        return 0;
    size_t i = static_cast<size_t>(found);
    if (pack.textures[i] == 0)
        pack.textures[i] = makeTexture(pack.data[i]);
    pack.textureCounts[i] += 1;
    return pack.textures[i];
}

void releaseEntryTexture(PackFile& pack, GLuint texture)
{
    for (size_t i = 0; i < pack.textures.size(); ++i) {
        if (pack.textures[i] != texture)
            continue;
        // Texture 0 is what a missing or undecodable picture gave. Its users are counted so that
        // their releases balance, but every entry never asked for holds 0 too: give back one
        // reference to the first entry that has one, never go below zero, delete nothing.
        if (texture == 0) {
            if (pack.textureCounts[i] > 0) {
                pack.textureCounts[i] -= 1;
                return;
            }
            continue;
        }
        pack.textureCounts[i] -= 1;
        if (pack.textureCounts[i] == 0) {
            glDeleteTextures(1, &pack.textures[i]);
            pack.textures[i] = 0;
        }
    }
}
