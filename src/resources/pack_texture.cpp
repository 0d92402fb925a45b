// Making textures from pack entries. SDL_image decodes the entry from memory, anything that is
// not already R,G,B,A bytes is converted to that layout, and the rows reach GL without padding.
// Only PNG and BMP are decoded, and only when the header is one the decoder handles soundly and
// asks for no more pixels than the budget allows, checked before the decoder allocates for it.
// Each entry's texture is made once and counted per user. One picture of a pack (the background)
// may be decoded ahead on a thread of its own while the display opens; it then reaches GL as
// any other, through the same checks, when it is first asked for.
#include "resources/pack_texture.h"

#include "platform/platform.h"
#include "platform/quiet_stderr.h"
#include "resources/bmp_check.h"
#include "resources/byte_cursor.h"
#include "resources/limits.h"
#include "resources/png_check.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_thread.h>

#include <climits>
#include <cstdint>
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

// R,G,B bytes, three a pixel: what a PNG without alpha decodes to. GL takes them as they are and
// gives every pixel full alpha, as a conversion to R,G,B,A would.
bool isRgbBytes(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    return f->BitsPerPixel == 24 && f->BytesPerPixel == 3 && !f->palette && f->Rmask == kRedMask &&
           f->Gmask == kGreenMask && f->Bmask == kBlueMask && f->Amask == 0;
}

// The surface as R,G,B,A or R,G,B bytes: itself when it already is, else a converted copy in
// R,G,B,A (owned by the caller when it differs from the input); null when the conversion fails.
// Taking R,G,B as it is spares the decoder a second picture of the size of the texture.
SDL_Surface* toTextureBytes(SDL_Surface* surface)
{
    if (isRgbaBytes(surface) || isRgbBytes(surface))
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

// Uploads an R,G,B,A or R,G,B surface into the bound texture, an R,G,B,A texture either way;
// rows are handed to GL tightly packed.
void uploadPixels(SDL_Surface* surface)
{
    const int width = surface->w;
    const int height = surface->h;
    const bool rgb = isRgbBytes(surface);
    const size_t rowBytes = static_cast<size_t>(width) * (rgb ? 3 : 4);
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
    glPopClientAttrib();
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

// Whether a side of width x height pixels fits in a texture of this driver.
bool fitsTexture(uint32_t width, uint32_t height)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    const uint32_t limit = largest > 0 ? static_cast<uint32_t>(largest) : 16384u;
    return width <= limit && height <= limit;
}

// Whether the entry is a picture the saver decodes: a PNG or a BMP that passes checkBmp (the
// formats the packs use) whose header asks for no more pixels than kLargestPicturePixels; its
// size in pixels then. The decoder allocates the whole surface from the header alone, so a few
// hostile bytes could otherwise ask for gigabytes; any other format is never handed to SDL_image.
// Needs no GL: fitsTexture is the caller's.
bool isDecodablePicture(EntryBytes bytes, uint32_t& width, uint32_t& height)
{
    static const unsigned char kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size >= 24 && std::memcmp(bytes.data, kPngStart, sizeof kPngStart) == 0) {
        // libpng insists that IHDR comes first; its sizes are big-endian.
        if (std::memcmp(bytes.data + 12, "IHDR", 4) != 0)
            return false;
        const unsigned char* p = bytes.data + 16;
        width = bigU32(p);
        height = bigU32(p + 4);
    } else if (bytes.size >= 2 && bytes.data[0] == 'B' && bytes.data[1] == 'M') {
        if (!checkBmp(bytes.data, bytes.size, width, height))
            return false;
    } else {
        return false;
    }
    return width != 0 && height != 0 && uint64_t(width) * height <= uint64_t(kLargestPicturePixels);
}

// Whether a decoded surface is one SDL converts soundly: a whole number of bytes per pixel that
// agrees with its bit count, a palette exactly when it has 8 bits, rows at least as long as its
// pixels. The header check above lets through only pictures that decode to such surfaces; this
// keeps a decoder's surprise from reaching the converter.
bool isSoundSurface(const SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    if (!f || !surface->pixels || surface->w <= 0 || surface->h <= 0)
        return false;
    const int bits = f->BitsPerPixel;
    if ((bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
        f->BytesPerPixel != (bits + 7) / 8)
        return false;
    if ((bits == 8) != (f->palette != nullptr))
        return false;
    if (f->palette && (f->palette->ncolors < 1 || f->palette->ncolors > 256 || !f->palette->colors))
        return false;
    return surface->pitch >= surface->w * f->BytesPerPixel;
}

// Decodes the entry's picture into R,G,B,A bytes, or R,G,B bytes when it has no alpha; null when
// it is not a picture the saver takes.
// quiet: standard error is silenced for the decode (always, but on the thread that decodes
// ahead, which takes only pictures libpng has nothing to say about).
SDL_Surface* decodePicture(EntryBytes bytes, bool quiet)
{
    uint32_t width = 0, height = 0;
    if (!bytes.data || bytes.size > static_cast<uint32_t>(INT_MAX) ||
        !isDecodablePicture(bytes, width, height))
        return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
    if (!stream)
        return nullptr;
    // libpng reports damaged pictures on standard error and SDL_image gives it no handler; the
    // outcome (texture 0) says all there is to say, so it is silenced for the decode.
    int saved = quiet ? silenceStandardError() : -1;
    SDL_Surface* decoded = IMG_Load_RW(stream, 0);
    if (quiet)
        restoreStandardError(saved);
    SDL_FreeRW(stream);
    if (!decoded)
        return nullptr;
    if (!isSoundSurface(decoded)) {
        SDL_FreeSurface(decoded);
        return nullptr;
    }
    SDL_Surface* pixels = toTextureBytes(decoded);
    if (pixels != decoded)
        SDL_FreeSurface(decoded);
    return pixels;
}

// A texture made of an R,G,B,A or R,G,B surface.
GLuint makeTexture(SDL_Surface* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    uploadPixels(pixels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

} // namespace

// A picture being decoded ahead: the entry's bytes, and the thread's result. An entry the pack
// holds in memory is copied before the thread starts; one on file is read by the thread, at its
// place in the pack's file, so that reading a large picture is not in the caller's way either.
// The thread touches nothing else of the pack; the pack waits for it before it closes the file,
// and positional reads of the same file by the caller meanwhile do not disturb it.
struct PictureDecode {
    size_t entry = 0;
    std::vector<unsigned char> bytes; // freed by the thread once decoded
    OpenedFile file;                  // the pack's file when the thread reads the bytes; else not open
    uint64_t offset = 0;              // where the entry's bytes lie in it
    uint32_t size = 0;                // and how many there are
    SDL_Surface* pixels = nullptr;    // decodePicture's; null when the decode failed or was not tried
    SDL_Thread* thread = nullptr;
};

namespace {

int decodeAheadThread(void* data)
{
    PictureDecode& decode = *static_cast<PictureDecode*>(data);
    // The display opens meanwhile, and that is what the start waits for: on two cores, a decode
    // at the same priority slowed the opening down noticeably.
    lowerThreadPriority();
    if (decode.file.handle != -1) {
        decode.bytes.resize(decode.size);
        // A file that has shrunk since the pack was opened leaves nothing to decode here; the
        // entry's first use then reads it again and finds it missing, as without the decode.
        if (!readFileAt(decode.file, decode.offset, decode.size, decode.bytes.data()))
            decode.bytes.clear();
    }
    uint32_t width = 0, height = 0;
    if (checkPlainPng(decode.bytes.data(), decode.bytes.size(), width, height))
        decode.pixels =
            decodePicture(EntryBytes{decode.bytes.data(), static_cast<uint32_t>(decode.bytes.size())}, false);
    std::vector<unsigned char>().swap(decode.bytes);
    return 0;
}

// Waits for the pack's pending decode and takes it out of the pack; the caller owns the result.
PictureDecode* takePendingDecode(PackFile& pack)
{
    PictureDecode* decode = pack.pendingDecode;
    if (!decode)
        return nullptr;
    SDL_WaitThread(decode->thread, nullptr);
    decode->thread = nullptr;
    pack.pendingDecode = nullptr;
    pack.endPendingDecode = nullptr;
    return decode;
}

void endPendingDecode(PackFile& pack)
{
    PictureDecode* decode = takePendingDecode(pack);
    if (decode && decode->pixels)
        SDL_FreeSurface(decode->pixels);
    delete decode;
}

// The texture of entry i; 0 when it is not a picture. The entry's bytes are let go once they
// are decoded, before the texture takes its own copy of the pixels: the three are never held at
// once, which keeps the peak of a large background down. A picture decoded ahead is only
// uploaded; one whose decode ahead was not tried or failed is decoded here, as any other.
GLuint makeEntryTexture(PackFile& pack, size_t i)
{
    SDL_Surface* pixels = nullptr;
    if (PictureDecode* decode = takePendingDecode(pack)) {
        if (decode->entry == i)
            std::swap(pixels, decode->pixels);
        if (decode->pixels)
            SDL_FreeSurface(decode->pixels);
        delete decode;
    }
    if (!pixels) {
        std::vector<unsigned char> scratch;
        EntryBytes bytes = entryBytesOnce(pack, i, scratch);
        uint32_t width = 0, height = 0;
        if (isDecodablePicture(bytes, width, height) && fitsTexture(width, height))
            pixels = decodePicture(bytes, true);
    }
    if (!pixels)
        return 0;
    GLuint texture = 0;
    if (fitsTexture(static_cast<uint32_t>(pixels->w), static_cast<uint32_t>(pixels->h)))
        texture = makeTexture(pixels);
    SDL_FreeSurface(pixels);
    return texture;
}

} // namespace

void decodeEntryPictureAhead(PackFile& pack, const std::string& name)
{
    int found = findEntry(pack, name);
    if (found < 0 || pack.pendingDecode || pack.textures[static_cast<size_t>(found)] != 0)
        return;
    const size_t i = static_cast<size_t>(found);
    PictureDecode* decode = new PictureDecode;
    decode->entry = i;
    if (pack.sizes[i] > 0) {
        if (pack.held[i] || pack.file.handle == -1) {
            EntryBytes bytes = entryBytesOnce(pack, i, decode->bytes);
            if (bytes.data && bytes.data != decode->bytes.data())
                decode->bytes.assign(bytes.data, bytes.data + bytes.size);
        } else {
            decode->file = pack.file;
            decode->offset = pack.offsets[i];
            decode->size = pack.sizes[i];
        }
        if (!decode->bytes.empty() || decode->file.handle != -1)
            decode->thread = SDL_CreateThread(decodeAheadThread, decode);
    }
    if (!decode->thread) {
        delete decode;
        return;
    }
    pack.pendingDecode = decode;
    pack.endPendingDecode = endPendingDecode;
}

GLuint acquireEntryTexture(PackFile& pack, const std::string& name)
{
    int found = findEntry(pack, name);
    if (found < 0)
        return 0;
    size_t i = static_cast<size_t>(found);
    if (pack.textures[i] == 0)
        pack.textures[i] = makeEntryTexture(pack, i);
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
