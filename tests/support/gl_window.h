// A real SDL/GL window for the gl test layer (run under Xvfb): opens a small window with the
// saver's fixed GL state and projection, and closes it (SDL_Quit) when the object goes.
#pragma once

#include "display/display.h"

#include <cstdint>
#include <vector>

struct GlTestWindow {
    Display display;
    bool open = false;
    // multisample: four samples a pixel, as the saver asks for its own windows.
    explicit GlTestWindow(int width = 64, int height = 64, bool multisample = false);
    ~GlTestWindow();
    GlTestWindow(const GlTestWindow&) = delete;
    GlTestWindow& operator=(const GlTestWindow&) = delete;
};

// RGBA bytes of the back buffer's pixel (x, y), y counted from the bottom as GL does.
void readPixel(int x, int y, unsigned char rgba[4]);
// RGBA bytes of the whole back buffer, bottom row first.
std::vector<unsigned char> readWindow(int width, int height);
// The texture's level-0 RGBA pixels (glGetTexImage), row 0 first.
std::vector<unsigned char> readTexture(unsigned int texture, int& width, int& height);
