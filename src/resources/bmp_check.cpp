// The BMP header check. The file header (14 bytes) is followed by an information header whose
// size names its layout; the checks below read only bytes known to be there and compare every
// declared extent with the file's size in 64-bit or divided form, so no product can wrap.
#include "resources/bmp_check.h"

#include "resources/byte_cursor.h"

namespace {

constexpr uint32_t kRgb = 0;       // no compression
constexpr uint32_t kBitFields = 3; // direct colour through explicit channel masks

bool isInfoHeaderSize(uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

} // namespace

bool checkBmp(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height)
{
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t pixelStart = littleU32(data + 10);
    const uint32_t headerSize = littleU32(data + 14);
    uint32_t w = 0, h = 0, planes = 0, bits = 0, compression = kRgb, colours = 0, paletteEntryBytes = 4;
    if (headerSize == 12) {
        // The old OS/2 header: 16-bit sizes, no compression, three-byte palette entries.
        w = littleU16(data + 18);
        h = littleU16(data + 20);
        planes = littleU16(data + 22);
        bits = littleU16(data + 24);
        paletteEntryBytes = 3;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
            return false;
    } else if (isInfoHeaderSize(headerSize)) {
        if (size < 14 + size_t(headerSize))
            return false;
        const int32_t signedWidth = static_cast<int32_t>(littleU32(data + 18));
        const int32_t signedHeight = static_cast<int32_t>(littleU32(data + 22));
        if (signedWidth <= 0 || signedHeight == INT32_MIN)
            return false;
        w = static_cast<uint32_t>(signedWidth);
        h = signedHeight < 0 ? static_cast<uint32_t>(-signedHeight) : static_cast<uint32_t>(signedHeight);
        planes = littleU16(data + 26);
        bits = littleU16(data + 28);
        compression = littleU32(data + 30);
        colours = littleU32(data + 46);
        const bool direct = bits == 16 || bits == 32;
        const bool sound =
            (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 24 || direct)) ||
            (compression == kBitFields && direct);
        if (!sound)
            return false;
    } else {
        return false;
    }
    if (planes != 1 || w == 0 || h == 0)
        return false;
    uint64_t tablesEnd = 14 + uint64_t(headerSize);
    if (bits <= 8) {
        if (colours > (1u << bits))
            return false;
        tablesEnd += uint64_t(colours ? colours : 1u << bits) * paletteEntryBytes;
    } else if (compression == kBitFields && headerSize == 40) {
        tablesEnd += 12; // the red, green and blue masks follow the short header
    }
    if (tablesEnd > size || pixelStart < 14 + uint64_t(headerSize) || pixelStart >= size)
        return false;
    // A row is padded to whole 32-bit words; at most 2^31 pixels of 32 bits, so no wrap here.
    const uint64_t rowBytes = (uint64_t(w) * bits + 31) / 32 * 4;
    if (h > (size - pixelStart) / rowBytes)
        return false;
    width = w;
    height = h;
    return true;
}
