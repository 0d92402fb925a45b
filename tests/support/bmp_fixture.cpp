/*
 * Builds small BMP files in memory from a per-pixel callback, for tests that decode pictures.
 * makeBmp first gathers the pixel rows in file order, each padded to a whole number of 4-byte
 * words. For 8-bit files it also collects a palette keyed by colourRef. It then writes the file
 * header, the info header, the palette and the rows. patternPixel gives each coordinate a fixed
 * colour that tests can recompute and check.
 */
#include "support/bmp_fixture.h"

#include "resources/byte_writer.h"

#include <algorithm>
#include <stdexcept>

BmpPixel patternPixel(int x, int y)
{
    BmpPixel pixel;
    // For (2, 1) this gives red 13, green 18 and blue 109; larger coordinates wrap modulo 256
    // through the casts.
    pixel.red = static_cast<uint8_t>(x * 5 + 3);
    pixel.green = static_cast<uint8_t>(y * 7 + 11);
    pixel.blue = static_cast<uint8_t>((x + y) * 3 + 100);
    return pixel;
}

uint32_t colourRef(const BmpPixel& pixel)
{
    // Red {13, 18, 109} packs to 0x006D120D, with red in the low byte.
    return uint32_t(pixel.red) | uint32_t(pixel.green) << 8 | uint32_t(pixel.blue) << 16;
}

std::vector<unsigned char> makeBmp(int width, int height, int bits, BmpPixel (*pixelAt)(int, int),
                                   bool topDown)
{
    std::vector<uint32_t> palette;
    std::vector<unsigned char> rows;
    // Bits per row are rounded up to a multiple of 32: 3 pixels at 24 bits is 72 bits, so
    // (72+31)/32*4 = 12 bytes, which is 9 data bytes and 3 padding bytes.
    int rowBytes = (width * bits + 31) / 32 * 4;
    for (int r = 0; r < height; ++r) {
        // File row r holds picture row y; bottom-up files store the last picture row first.
        int y = topDown ? r : height - 1 - r;
        std::vector<unsigned char> row;
        for (int x = 0; x < width; ++x) {
            BmpPixel p = pixelAt(x, y);
            if (bits == 8) {
                uint32_t key = colourRef(p);
                // The search is linear, so a colour's palette index is the order in which it is
                // first met while reading file rows.
                auto found = std::find(palette.begin(), palette.end(), key);
                if (found == palette.end()) {
                    if (palette.size() == 256)
                        throw std::runtime_error("more than 256 colours in an 8-bit picture");
                    palette.push_back(key);
                    found = palette.end() - 1;
                }
                // The index fits a byte because the palette is capped at 256 entries above.
                row.push_back(static_cast<unsigned char>(found - palette.begin()));
            } else {
                // Direct colour is stored blue, green, red, and 32-bit files add a fourth byte of
                // 255.
                row.push_back(p.blue);
                row.push_back(p.green);
                row.push_back(p.red);
                if (bits == 32)
                    row.push_back(255);
            }
        }
        row.resize(static_cast<size_t>(rowBytes), 0);
        rows.insert(rows.end(), row.begin(), row.end());
    }
    uint32_t paletteBytes = static_cast<uint32_t>(palette.size() * 4);
    // Pixel data follows the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // colour.
    uint32_t pixelStart = 14 + 40 + paletteBytes;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    putU32(out, pixelStart + static_cast<uint32_t>(rows.size()));
    putU32(out, 0);
    putU32(out, pixelStart);
    putU32(out, 40);
    putU32(out, static_cast<uint32_t>(width));
    // A negative height marks a top-down file; the cast keeps its two's-complement bits.
    putU32(out, static_cast<uint32_t>(topDown ? -height : height));
    putU16(out, 1);
    putU16(out, static_cast<uint16_t>(bits));
    putU32(out, 0); // uncompressed
    putU32(out, static_cast<uint32_t>(rows.size()));
    putU32(out, 2835);
    putU32(out, 2835);
    // The colour count is 0 for direct colour, because the palette stays empty then.
    putU32(out, static_cast<uint32_t>(palette.size()));
    putU32(out, 0);
    for (uint32_t colour : palette) {
        // colourRef put red in the low byte, so these shifts write blue, green, red in palette
        // order.
        out.push_back(static_cast<unsigned char>(colour >> 16)); // blue
        out.push_back(static_cast<unsigned char>(colour >> 8));  // green
        out.push_back(static_cast<unsigned char>(colour));       // red
        out.push_back(0);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}
