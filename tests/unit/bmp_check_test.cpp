// The one BMP header check: which headers pass, with which sides, and that each header it passes
// decodes to a picture of those sides with both readers this program hands BMPs to (SDL's own
// BMP reader for the preview, SDL_image for the pack textures).
#include "resources/bmp_check.h"

#include "resources/byte_writer.h"
#include "support/bmp_fixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Values of the Windows information header's compression field; for 32-bit files, kBitFields also
// makes bmpOf append three masks after a 40-byte header.
constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;

// A BMP laid out field by field: file header, information header (12 bytes: the OS/2 layout with
// 16-bit fields; else the Windows layout padded to headerSize), palette or (32-bit) masks, zero
// pixels.
struct Layout {
    // The defaults give a 40-byte header for 3 x 2 pixels at 24 bits, one plane, no compression.
    // The cases brace-initialise all seven fields in declaration order, so reordering them changes
    // every case built with bmpOf.
    uint32_t headerSize = 40;
    int32_t width = 3;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours = 0; // palette colours declared; 0: all that the bits index
};

// Builds the information header, palette and masks first, so that their size is known when the
// 14-byte file header needs it for the total size and the pixel offset.
Bytes bmpOf(const Layout& l)
{
    Bytes info;
    // The OS/2 layout has only 16-bit sides and no compression or colour-count field, so width and
    // height are truncated and every palette entry is 3 bytes rather than 4.
    if (l.headerSize == 12) {
        putU32(info, 12);
        putU16(info, static_cast<uint16_t>(l.width));
        putU16(info, static_cast<uint16_t>(l.height));
        putU16(info, l.planes);
        putU16(info, l.bits);
    } else {
        putU32(info, l.headerSize);
        putI32(info, l.width);
        putI32(info, l.height);
        putU16(info, l.planes);
        putU16(info, l.bits);
        putU32(info, l.compression);
        // Zero-padding to headerSize comes before the colour count is stored at byte 32 of the
        // information header, which is byte 46 of the file, the offset the refused cases patch.
        info.resize(l.headerSize, 0);
        storeU32(&info[32], l.colours);
    }
    if (l.bits <= 8) {
        // With no declared count, the palette is full, e.g. 1 bit gives 2 entries. A declared
        // count overrides it, e.g. 3 colours at 4 bits gives 3 entries instead of 16; the bytes
        // vary with i so that entries differ.
        const uint32_t entries = l.colours ? l.colours : 1u << l.bits;
        for (uint32_t i = 0; i < entries; ++i) {
            for (unsigned char b : {uint8_t(i * 40), uint8_t(i * 90), uint8_t(255 - i * 40)})
                info.push_back(b);
            if (l.headerSize != 12)
                info.push_back(0);
        }
    } else if (l.compression == kBitFields && l.headerSize == 40) {
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) // red, green, blue of 32 bits
            putU32(info, mask);
    }
    // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes, and 9
    // pixels at 1 bit give 4. A negative width yields no pixel bytes; a negative (top-down) height
    // counts by its magnitude, widened so that -2^31 does not overflow.
    const uint64_t rowBytes = (uint64_t(l.width < 0 ? 0 : l.width) * l.bits + 31) / 32 * 4;
    const uint64_t rows = uint64_t(l.height < 0 ? -int64_t(l.height) : l.height);
    Bytes out = {'B', 'M'};
    // File size, a zero reserved field, then the pixel offset: 14 + 40 = 54 for a plain 24-bit
    // file, the length of the header-only slice among the refused cases.
    putU32(out, static_cast<uint32_t>(14 + info.size() + rowBytes * rows));
    putU32(out, 0);
    putU32(out, static_cast<uint32_t>(14 + info.size()));
    out.insert(out.end(), info.begin(), info.end());
    out.resize(out.size() + rowBytes * rows, 0);
    return out;
}

// Takes the file by value and returns the changed copy, so one fixture can be patched in several
// ways; offsets count from the first 'B'.
Bytes patched32(Bytes bmp, size_t offset, uint32_t value)
{
    storeU32(&bmp[offset], value);
    return bmp;
}

Bytes patched16(Bytes bmp, size_t offset, uint16_t value)
{
    storeU16(&bmp[offset], value);
    return bmp;
}

Bytes cutBy(Bytes bmp, size_t bytes)
{
    // The caller must cut no more bytes than the file holds.
    bmp.resize(bmp.size() - bytes);
    return bmp;
}

// Sides of the picture as a reader decodes it; 0 x 0 when it does not.
struct Sides {
    int width = 0;
    int height = 0;
};

// A freesrc of 1 makes either reader close rw whether it decodes or not. When no stream can be
// made, the reader is not called, and the sides stay 0 x 0, which never matches a case's expected
// sides.
Sides decodedBy(SDL_Surface* (*reader)(SDL_RWops*, int), const Bytes& bmp)
{
    Sides sides;
    SDL_RWops* rw = SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size()));
    SDL_Surface* surface = rw ? reader(rw, 1) : nullptr;
    if (surface) {
        sides.width = surface->w;
        sides.height = surface->h;
        SDL_FreeSurface(surface);
    }
    return sides;
}

} // namespace

TEST(BmpCheck, SoundLayoutsPassWithTheirSidesAndDecodeWithBothReaders)
{
    Layout bitFields32;
    bitFields32.bits = 32;
    bitFields32.compression = kBitFields;
    // The 124-byte version differs from the 40-byte one only in header size, so both forms of a
    // 32-bit bit-field file are tested.
    Layout v5 = bitFields32;
    v5.headerSize = 124;
    struct Case {
        const char* what;
        Bytes bmp;
        uint32_t width;
        uint32_t height;
    };
    // bmpOf fields run header size, width, height, planes, bits, compression, colours; e.g. {40,
    // 5, 2, 1, 4, 0, 3} is a 4-bit file whose palette holds just 3 entries.
    const Case cases[] = {
        {"24-bit", makeBmp(3, 2, 24, patternPixel), 3, 2},
        {"24-bit top-down", makeBmp(3, 2, 24, patternPixel, true), 3, 2},
        {"32-bit", makeBmp(5, 4, 32, patternPixel), 5, 4},
        {"8-bit paletted, 6 colours", makeBmp(3, 2, 8, patternPixel), 3, 2},
        {"1-bit", bmpOf({40, 9, 3, 1, 1, 0, 0}), 9, 3},
        {"4-bit, 3 colours declared", bmpOf({40, 5, 2, 1, 4, 0, 3}), 5, 2},
        {"16-bit", bmpOf({40, 4, 4, 1, 16, 0, 0}), 4, 4},
        {"32-bit with masks after a 40-byte header", bmpOf(bitFields32), 3, 2},
        {"32-bit with masks in a 124-byte header", bmpOf(v5), 3, 2},
        {"24-bit in a 108-byte header", bmpOf({108, 3, 2, 1, 24, 0, 0}), 3, 2},
        {"OS/2 header, 24-bit", bmpOf({12, 7, 3, 1, 24, 0, 0}), 7, 3},
        {"OS/2 header, 8-bit", bmpOf({12, 3, 2, 1, 8, 0, 0}), 3, 2},
        {"one pixel", makeBmp(1, 1, 24, patternPixel), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t width = 0, height = 0;
        // ASSERT stops a refused case before the readers run. A top-down file still reports a
        // positive height.
        ASSERT_TRUE(checkBmp(c.bmp.data(), c.bmp.size(), width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The check is only worth something if both readers agree with the sides it reports; SDL's
        // error text explains a failed decode.
        for (auto reader : {SDL_LoadBMP_RW, IMG_Load_RW}) {
            Sides sides = decodedBy(reader, c.bmp);
            EXPECT_EQ(sides.width, static_cast<int>(c.width)) << SDL_GetError();
            EXPECT_EQ(sides.height, static_cast<int>(c.height));
        }
    }
}

TEST(BmpCheck, UnsoundHeadersAreRefused)
{
    // What a fuzzer found: SDL_image took the header on trust and the conversion to RGBA read
    // through a null pointer.
    const Bytes fuzzed = {0x42, 0x4d, 0x3a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x40, 0x00,
                          0x0e, 0x04, 0x28, 0x07, 0x00, 0x00, 0x6d, 0x00, 0x28, 0x00, 0x00,
                          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x02, 0x00, 0x00,
                          0x04, 0x00, 0x00, 0x00, 0xf1, 0x04, 0x00, 0x00, 0x00, 0xff, 0x00};
    const Bytes direct = makeBmp(3, 2, 24, patternPixel);
    const Bytes paletted = makeBmp(3, 2, 8, patternPixel);
    // 152 x 112 at 24 bits gives 456-byte rows, so the cut of 100 bytes leaves the last row short
    // without removing it.
    const Bytes pane = makeBmp(152, 112, 24, patternPixel);
    // One pixel of colour 0, then the end of the picture: run-length coding as writers make it.
    const Bytes rle8 = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0,  0,  40, 0, 0, 0, 1, 0, 0,
                        0,   1,   0,  0, 0, 1, 0, 8, 0, 1, 0,  0, 0,  4,  0,  0, 0, 0, 0, 0, 0,
                        0,   0,   0,  0, 1, 0, 0, 0, 0, 0, 0,  0, 30, 20, 10, 0, 1, 0, 0, 1};
    // Each layout changes one thing from a passing default: masks on 24 bits, 4-bit run-length
    // coding over an uncompressed-sized pixel area, and 16 bits in the OS/2 header.
    Layout bitFields24;
    bitFields24.compression = kBitFields;
    Layout rle4;
    rle4.bits = 4;
    rle4.compression = kRle4;
    Layout os2Sixteen;
    os2Sixteen.headerSize = 12;
    os2Sixteen.bits = 16;
    // The old header asking for 65535 x 65535 from 4 KiB.
    Bytes os2Huge = {'B', 'M', 0, 0, 0, 0,    0,    0,    0,    0, 26, 0,  0,
                     0,   12,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,  24, 0};
    // The file-size field stays 0; only the data length tells the check how little is there.
    os2Huge.resize(os2Huge.size() + 4096, 0x80);
    struct Case {
        const char* what;
        Bytes bmp;
    };
    // Patch offsets in the Windows layout: 10 pixel offset, 14 header size, 18 width, 22 height,
    // 26 planes, 28 bits, 30 compression, 46 colour count.
    const Case cases[] = {
        {"no bytes", {}},
        {"not a BMP", Bytes(direct.size(), 0x41)},
        {"25 bytes of a BMP", Bytes(direct.begin(), direct.begin() + 25)},
        {"the headers without pixels", Bytes(pane.begin(), pane.begin() + 54)},
        {"the fuzzer's 44 bytes", fuzzed},
        {"1537 bits per pixel", patched16(direct, 28, 1537)},
        {"0 bits per pixel", patched16(direct, 28, 0)},
        {"2 bits per pixel", patched16(direct, 28, 2)},
        {"no planes", patched16(direct, 26, 0)},
        {"two planes", patched16(direct, 26, 2)},
        {"300 palette colours for 8 bits", patched32(paletted, 46, 300)},
        {"100000 palette colours for 8 bits", patched32(paletted, 46, 100000)},
        {"256 palette colours implied in a file holding 6", patched32(paletted, 46, 0)},
        {"run-length coding of 8 bits", rle8},
        {"run-length coding of 8 bits on 24", patched32(direct, 30, kRle8)},
        {"run-length coding of 4 bits", bmpOf(rle4)},
        {"bit-field masks on 24 bits", bmpOf(bitFields24)},
        {"an unknown compression", patched32(direct, 30, 0x04000002)},
        {"16 bits in the OS/2 header", bmpOf(os2Sixteen)},
        {"65535 x 65535 in the OS/2 header", os2Huge},
        {"the last row cut short", cutBy(direct, 1)},
        {"100 bytes of rows missing", cutBy(pane, 100)},
        {"30000 x 30000 declared in a small file", patched32(patched32(pane, 18, 30000), 22, 30000)},
        {"2^31 - 1 square at 32 bits",
         patched16(patched32(patched32(pane, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), 28, 32)},
        {"pixels starting at the end", patched32(direct, 10, uint32_t(direct.size()))},
        {"pixels starting far past the end", patched32(pane, 10, 0x7FFFFFF0u)},
        {"pixels starting inside the header", patched32(direct, 10, 20)},
        {"pixel offset 0", patched32(direct, 10, 0)},
        {"a 20-byte header", patched32(direct, 14, 20)},
        {"a 64-byte header", patched32(direct, 14, 64)},
        {"a header longer than the file", patched32(direct, 14, 124)},
        {"a width of 0", patched32(direct, 18, 0)},
        {"a negative width", patched32(direct, 18, uint32_t(-3))},
        {"a height of 0", patched32(direct, 22, 0)},
        {"a height of -2^31", patched32(pane, 22, 0x80000000u)},
    };
    for (const Case& c : cases) {
        // Seeding the outputs with 7 and 9 shows that a refused header leaves them untouched.
        uint32_t width = 7, height = 9;
        EXPECT_FALSE(checkBmp(c.bmp.data(), c.bmp.size(), width, height)) << c.what;
        EXPECT_EQ(width, 7u) << c.what;
        EXPECT_EQ(height, 9u) << c.what;
    }
    uint32_t width = 0, height = 0;
    // A null buffer with a non-zero size must be refused and not read.
    EXPECT_FALSE(checkBmp(nullptr, 100, width, height));
}
