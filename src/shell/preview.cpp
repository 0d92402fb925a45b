// The preview mode. The host pane is measured once; the platform layer makes the child window
// and calls previewWndProc for every paint request. The picture "preview.ppk" is decoded again
// on every paint with SDL's BMP reader and painted one pixel per call from the top-left,
// clipped to the pane: at its own size in a pane 152 pixels wide, and scaled by the pane's
// width over 152 (bilinear, both axes alike) in any other, so that the wider pane of a
// high-DPI desktop shows it too. A picture that is missing or does not decode paints the whole
// pane black one pixel per call. Before SDL
// sees the file it must pass checkBmp, the same check the pack textures use, so a damaged
// header cannot make the reader allocate a surface far larger than the file could fill.
#include "shell/preview.h"

#include "platform/files.h"
#include "platform/platform.h"
#include "resources/bmp_check.h"
#include "resources/byte_cursor.h"
#include "shell/app_state.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A 152-pixel-wide picture of any sensible height is far smaller (bytes).
constexpr size_t kLargestPreviewPicture = size_t(16) << 20;

// 0x00BBGGRR of pixel (x, y) of a decoded surface.
uint32_t surfaceColour(const SDL_Surface* surface, int x, int y)
{
    const SDL_PixelFormat* format = surface->format;
    const unsigned char* p =
        static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch + x * format->BytesPerPixel;
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    switch (format->BytesPerPixel) {
    case 1:
        if (format->palette && p[0] < format->palette->ncolors) {
            const SDL_Color& colour = format->palette->colors[p[0]];
            red = colour.r;
            green = colour.g;
            blue = colour.b;
        }
        break;
    case 3:
        if (format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 && format->Bmask == 0xFF) {
            // The BMP's own triple: blue, green, red in memory order.
            blue = p[0];
            green = p[1];
            red = p[2];
        } else {
            SDL_GetRGB(littleU24(p), const_cast<SDL_PixelFormat*>(format), &red, &green, &blue);
        }
        break;
    case 2: {
        Uint16 value;
        std::memcpy(&value, p, 2);
        SDL_GetRGB(value, const_cast<SDL_PixelFormat*>(format), &red, &green, &blue);
        break;
    }
    case 4: {
        Uint32 value;
        std::memcpy(&value, p, 4);
        SDL_GetRGB(value, const_cast<SDL_PixelFormat*>(format), &red, &green, &blue);
        break;
    }
    default:
        break;
    }
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// The picture scaled by width / 152 from the top-left, clipped to the pane; each pane pixel
// takes the bilinear mix of the four picture pixels around its centre (edges clamped).
void paintScaled(const SDL_Surface* picture, int width, int height, PreviewPixelFn setPixel, void* target)
{
    const double scale = double(width) / double(kPreviewPictureWidth);
    const int rows = static_cast<int>(std::min<double>(height, std::ceil(picture->h * scale - 0.5)));
    const int columns = static_cast<int>(std::min<double>(width, std::ceil(picture->w * scale - 0.5)));
    for (int y = 0; y < rows; ++y) {
        double v = std::clamp((y + 0.5) / scale - 0.5, 0.0, double(picture->h - 1));
        int y0 = static_cast<int>(v);
        int y1 = std::min(y0 + 1, picture->h - 1);
        double fy = v - y0;
        for (int x = 0; x < columns; ++x) {
            double u = std::clamp((x + 0.5) / scale - 0.5, 0.0, double(picture->w - 1));
            int x0 = static_cast<int>(u);
            int x1 = std::min(x0 + 1, picture->w - 1);
            double fx = u - x0;
            uint32_t c00 = surfaceColour(picture, x0, y0), c10 = surfaceColour(picture, x1, y0);
            uint32_t c01 = surfaceColour(picture, x0, y1), c11 = surfaceColour(picture, x1, y1);
            uint32_t colour = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                double top = ((c00 >> shift) & 0xFF) * (1.0 - fx) + ((c10 >> shift) & 0xFF) * fx;
                double bottom = ((c01 >> shift) & 0xFF) * (1.0 - fx) + ((c11 >> shift) & 0xFF) * fx;
                colour |= uint32_t(std::lround(top * (1.0 - fy) + bottom * fy)) << shift;
            }
            setPixel(target, x, y, colour);
        }
    }
}

void paintBlack(int width, int height, PreviewPixelFn setPixel, void* target)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setPixel(target, x, y, 0);
}

// Decodes the stream (closing it) and paints the picture, or the black pane when it does not
// decode.
void paintFromStream(int width, int height, SDL_RWops* rw, PreviewPixelFn setPixel, void* target)
{
    SDL_Surface* picture = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!picture || !picture->pixels || picture->format->BytesPerPixel < 1 ||
        picture->format->BytesPerPixel > 4) {
        if (picture)
            SDL_FreeSurface(picture);
        paintBlack(width, height, setPixel, target);
        return;
    }
    bool locked = SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) == 0;
    if (width == kPreviewPictureWidth) {
        int rows = std::min(picture->h, height);
        int columns = std::min(picture->w, width);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                setPixel(target, x, y, surfaceColour(picture, x, y));
    } else {
        paintScaled(picture, width, height, setPixel, target);
    }
    if (locked)
        SDL_UnlockSurface(picture);
    SDL_FreeSurface(picture);
}

void paintOnSurface(void* surface, int x, int y, uint32_t colour)
{
    setPreviewPixel(surface, x, y, colour);
}

} // namespace

void paintPreviewPane(int width, int height, const std::string& picturePath, PreviewPixelFn setPixel,
                      void* target)
{
    // Read through the bounded reader: a FIFO or device in the picture's place must not stall
    // the paint (and with it the message loop that notices the host going away).
    std::vector<unsigned char> bytes;
    if (readRegularFile(picturePath, kLargestPreviewPicture, bytes) != FileReadStatus::Read)
        bytes.clear();
    paintPreviewPaneFromBytes(width, height, bytes.data(), bytes.size(), setPixel, target);
}

void paintPreviewPaneFromBytes(int width, int height, const unsigned char* bytes, size_t size,
                               PreviewPixelFn setPixel, void* target)
{
    // Only a BMP that passes the check reaches SDL's reader: its header is taken on trust there.
    SDL_RWops* rw = nullptr;
    uint32_t pictureWidth = 0, pictureHeight = 0;
    if (size <= 0x7FFFFFFF && checkBmp(bytes, size, pictureWidth, pictureHeight))
        rw = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    paintFromStream(width, height, rw, setPixel, target);
}

void previewWndProc(void* surface)
{
    // Without an installation directory there is no picture to look for.
    if (!appState.installDir.present) {
        paintBlack(appState.previewWidth, appState.previewHeight, paintOnSurface, surface);
        return;
    }
    paintPreviewPane(appState.previewWidth, appState.previewHeight,
                     installPath(appState.installDir, "preview.ppk"), paintOnSurface, surface);
}

int runPreview(long long handle, bool handleRead)
{
    if (!handleRead)
        return 1;
    appState.previewParent = static_cast<intptr_t>(handle);
    int width = 0;
    int height = 0;
    if (!previewHostClientSize(appState.previewParent, width, height))
        return 1;
    appState.previewWidth = width;
    appState.previewHeight = height;
    return runPreviewWindow(appState.previewParent, width, height, previewWndProc, &appState.previewWindow);
}
