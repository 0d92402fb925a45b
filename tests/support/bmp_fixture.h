// Small BMP files made by the tests: 24- and 32-bit direct colour and 8-bit paletted, bottom-up
// (the usual row order) or top-down.
#pragma once

#include <cstdint>
#include <vector>

struct BmpPixel {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// A picture whose every pixel differs from its neighbours in all three channels.
BmpPixel patternPixel(int x, int y);
uint32_t colourRef(const BmpPixel& pixel); // 0x00BBGGRR

// bits: 24, 32 or 8 (8: the palette holds the picture's colours, at most 256 distinct).
std::vector<unsigned char> makeBmp(int width, int height, int bits, BmpPixel (*pixelAt)(int, int),
                                   bool topDown = false);
