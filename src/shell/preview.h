// The preview mode: a child window over the host's pane, painted pixel by pixel with the
// picture "preview.ppk" (a BMP file), at its own size in the usual pane 152 pixels wide and
// scaled to the pane's width in any other. SDL's video subsystem is never started in this mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kPreviewPictureWidth = 152; // the pane width that shows the picture at its own size, pixels

// One painted pixel of the pane: colour 0x00BBGGRR at (x, y), x and y in pixels from the
// top-left, as SetPixelV takes it. target is whatever the caller passed along.
using PreviewPixelFn = void (*)(void* target, int x, int y, uint32_t colour);

// Paints a pane of width × height pixels. The BMP file at picturePath is decoded anew and
// painted from the top-left, top row first, clipped to the pane (pixels it does not cover are
// left alone): at its own size when the pane is 152 pixels wide, otherwise scaled by
// width / 152 on both axes (bilinear), so a picture 152 wide spans the pane's width. A missing
// or undecodable file (also one that checkBmp in resources/bmp_check.h refuses) paints the whole pane black.
// No call ever lies outside the pane, and none paints a pixel twice.
void paintPreviewPane(int width, int height, const std::string& picturePath, PreviewPixelFn setPixel,
                      void* target);
// The same with the file's bytes in memory (borrowed for the call).
void paintPreviewPaneFromBytes(int width, int height, const unsigned char* bytes, size_t size,
                               PreviewPixelFn setPixel, void* target);

// The paint branch of the preview window's procedure: paints appState's pane (previewWidth ×
// previewHeight, the installation's "preview.ppk") into the platform surface.
void previewWndProc(void* surface);

// Returns the exit status: 0 when the child window is destroyed; 1 at once, with no window,
// when the handle is missing, not a number or names no window.
int runPreview(long long handle, bool handleRead);
