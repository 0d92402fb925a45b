// The plain-PNG check that decides which pictures may be decoded ahead, on a thread where
// libpng's messages could not be silenced: what passes, and each thing libpng would speak of
// that does not.
#include "resources/png_check.h"

#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One chunk as its four-letter type and its data; the length and CRC are left out here and
// recomputed by pngOf.
struct Chunk {
    std::string type;
    Bytes data;
};

// Reads four bytes from at onward as a big-endian number, so at + 3 must lie inside b.
uint32_t bigU32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Appends value most significant byte first, so 13 becomes 00 00 00 0D, the order PNG lengths and
// CRCs use.
void putBig(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// The chunks of a well-formed PNG, and back again with right CRCs.
std::vector<Chunk> chunksOf(const Bytes& png)
{
    // The input must be well formed: each chunk is a 4-byte length, a 4-byte type, length bytes of
    // data and a 4-byte CRC, and the lengths are trusted as they stand.
    std::vector<Chunk> chunks;
    // Starts at 8 to skip the signature.
    for (size_t pos = 8; pos < png.size();) {
        uint32_t length = bigU32At(png, pos);
        chunks.push_back({std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                          Bytes(png.begin() + pos + 8, png.begin() + pos + 8 + length)});
        // Skips the data plus 12 bytes of length, type and CRC, so a 13-byte IHDR moves pos on by
        // 25.
        pos += 12 + length;
    }
    return chunks;
}

Bytes pngOf(const std::vector<Chunk>& chunks)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        putBig(png, static_cast<uint32_t>(c.data.size()));
        // The CRC covers the type and the data but not the length, so both go into one buffer
        // before it is computed.
        Bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        putBig(png, crc32Of(typed.data(), typed.size()));
    }
    return png;
}

// The edits below take its chunks to be IHDR at index 0, the IDAT at index 1 and IEND last.
Bytes rgbaPicture()
{
    return solidPngRgba(5, 3, 10, 20, 30, 200);
}

} // namespace

TEST(PngCheck, OnlyPlainPicturesPass)
{
    // plain is the result checkPlainPng is expected to give.
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        bool plain;
    };
    // Rebuilds the picture with fresh CRCs after the edit, so only the edit itself can make it
    // fail.
    auto edited = [](std::function<void(std::vector<Chunk>&)> edit) {
        return [edit]() {
            std::vector<Chunk> chunks = chunksOf(rgbaPicture());
            edit(chunks);
            return pngOf(chunks);
        };
    };
    // Flips the lowest bit of the byte fromEnd places before the end without touching any CRC.
    // With IEND taking the last 12 bytes, 1 hits IEND's CRC, 13 the last byte of IDAT's CRC, and
    // 20 a data byte 4 before that CRC.
    auto flipped = [](size_t fromEnd) {
        return [fromEnd]() {
            Bytes png = rgbaPicture();
            png[png.size() - fromEnd] ^= 0x01;
            return png;
        };
    };
    // In IHDR's data the width is bytes 0 to 3, the bit depth byte 8, the filter method byte 11
    // and interlacing byte 12. Clearing byte 3 turns the width of 5 into 0.
    const Case cases[] = {
        {"8-bit RGBA, one IDAT", rgbaPicture, true},
        {"8-bit RGB", [] { return encodePngRgb(2, 2, Bytes(12, 7)); }, true},
        {"the IDAT cut in two", edited([](std::vector<Chunk>& c) {
             // Splits IDAT's data after its fifth byte into two adjacent IDATs, which still count
             // as plain.
             Bytes tail(c[1].data.begin() + 5, c[1].data.end());
             c[1].data.resize(5);
             c.insert(c.begin() + 2, Chunk{"IDAT", tail});
         }),
         true},
        {"grey",
         [] {
             return encodePng(PngImage{2, 2, PngColour::Grey, Bytes(4, 9), {}, {}});
         },
         false},
        {"paletted",
         [] {
             return encodePng(PngImage{2, 1, PngColour::Paletted, {0, 0}, {1, 2, 3}, {}});
         },
         false},
        {"16 bits", edited([](std::vector<Chunk>& c) { c[0].data[8] = 16; }), false},
        {"interlaced", edited([](std::vector<Chunk>& c) { c[0].data[12] = 1; }), false},
        {"another filter method", edited([](std::vector<Chunk>& c) { c[0].data[11] = 1; }), false},
        {"width 0", edited([](std::vector<Chunk>& c) { c[0].data[3] = 0; }), false},
        {"an ancillary chunk", edited([](std::vector<Chunk>& c) {
             c.insert(c.begin() + 1, Chunk{"tEXt", {'a', 0, 'b'}});
         }),
         false},
        {"a chunk between two IDATs", edited([](std::vector<Chunk>& c) {
             // The empty IDAT after tIME makes the IDATs no longer consecutive.
             c.insert(c.begin() + 2, Chunk{"tIME", Bytes(7, 1)});
             c.insert(c.begin() + 3, Chunk{"IDAT", {}});
         }),
         false},
        {"no IDAT", edited([](std::vector<Chunk>& c) { c.erase(c.begin() + 1); }), false},
        {"IDAT before IHDR", edited([](std::vector<Chunk>& c) { std::swap(c[0], c[1]); }), false},
        {"IEND with data", edited([](std::vector<Chunk>& c) { c.back().data = {1}; }), false},
        {"bytes after IEND",
         [] {
             Bytes png = rgbaPicture();
             png.push_back(0);
             return png;
         },
         false},
        {"no IEND",
         [] {
             Bytes png = rgbaPicture();
             // An IEND chunk is exactly 12 bytes (zero length, type, CRC), so this drops it and
             // nothing else.
             png.resize(png.size() - 12);
             return png;
         },
         false},
        {"IEND's CRC", flipped(1), false},
        {"IDAT's CRC", flipped(13), false},
        {"a byte of the pixels", flipped(20), false},
        {"cut short",
         [] {
             Bytes png = rgbaPicture();
             // Drops IEND and the last 8 bytes of IDAT: its CRC and 4 bytes of data.
             png.resize(png.size() - 20);
             return png;
         },
         false},
        {"a chunk longer than the file",
         [] {
             Bytes png = rgbaPicture();
             // The 25 bytes of IHDR end at 33, so this is the high byte of IDAT's length, which
             // becomes at least 0x7F000000.
             png[8 + 12 + 13] = 0x7F; // IDAT's length, after the signature and IHDR
             return png;
         },
         false},
        {"not a PNG",
         [] {
             return Bytes{'B', 'M', 0, 0};
         },
         false},
        {"empty", [] { return Bytes(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes png = c.make();
        // 77 is a marker: a refused picture must leave both sides untouched.
        uint32_t width = 77, height = 77;
        EXPECT_EQ(checkPlainPng(png.data(), png.size(), width, height), c.plain);
        if (!c.plain) {
            EXPECT_EQ(width, 77u);
            EXPECT_EQ(height, 77u);
        }
    }
}

// Only a picture that passes gives its sides, here the 5 by 3 it was made with.
TEST(PngCheck, GivesTheSidesOfAPlainPicture)
{
    Bytes png = solidPngRgba(5, 3, 1, 2, 3);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(checkPlainPng(png.data(), png.size(), width, height));
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
}
