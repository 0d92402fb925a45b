// A tiny PNG encoder for test fixtures: 8 bits per sample, no interlace, filter 0 on every row,
// the image data in stored (uncompressed) deflate blocks. Enough for SDL_image to decode, so
// tests can build picture entries of any colour type with exactly known pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PngColour {
    Grey = 0,     // 1 byte per pixel
    Rgb = 2,      // 3 bytes per pixel: red, green, blue
    Paletted = 3, // 1 byte per pixel: an index into the palette
    Rgba = 6,     // 4 bytes per pixel: red, green, blue, alpha
};

struct PngImage {
    int width = 0;  // pixels, >= 1
    int height = 0; // pixels, >= 1
    PngColour colour = PngColour::Rgba;
    std::vector<unsigned char> pixels;       // rows top to bottom, no padding, width * bytes per pixel each
    std::vector<unsigned char> palette;      // Paletted: red, green, blue per entry (1..256 entries)
    std::vector<unsigned char> paletteAlpha; // Paletted, optional: alpha of the first entries (tRNS)
};

std::vector<unsigned char> encodePng(const PngImage& image);

// Shorthands for the common cases; pixels as in PngImage.
std::vector<unsigned char> encodePngRgba(int width, int height, const std::vector<unsigned char>& rgba);
std::vector<unsigned char> encodePngRgb(int width, int height, const std::vector<unsigned char>& rgb);
// A width x height picture of one colour, RGBA.
std::vector<unsigned char> solidPngRgba(int width, int height, unsigned char r, unsigned char g,
                                        unsigned char b, unsigned char a = 255);

uint32_t crc32Of(const unsigned char* data, size_t size, uint32_t crc = 0);
uint32_t adler32Of(const unsigned char* data, size_t size);
