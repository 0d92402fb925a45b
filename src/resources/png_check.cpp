// The plain-PNG check: one walk over the chunks with a bounded cursor, each chunk's CRC-32
// (the polynomial of PNG and zlib, from a table built once) computed over its type and data.
#include "resources/png_check.h"

#include "resources/byte_cursor.h"

#include <cstring>

namespace {

struct CrcTable {
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

uint32_t crcOf(const unsigned char* data, size_t size)
{
    static const CrcTable table;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        c = table.entries[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace

bool checkPlainPng(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height)
{
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return false;
    size_t pos = sizeof kSignature;
    int index = 0;
    bool sawData = false; // an IDAT has been seen
    uint32_t w = 0, h = 0;
    while (pos < size) {
        // Length, type, data, CRC; the length counts the data alone.
        if (size - pos < 12)
            return false;
        const unsigned char* chunk = data + pos;
        const uint32_t length = bigU32(chunk);
        if (length > size - pos - 12)
            return false;
        const unsigned char* type = chunk + 4;
        const unsigned char* body = chunk + 8;
        if (crcOf(type, size_t(length) + 4) != bigU32(body + length))
            return false;
        pos += size_t(length) + 12;
        if (index++ == 0) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            w = bigU32(body);
            h = bigU32(body + 4);
            const unsigned char depth = body[8], colour = body[9];
            if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || depth != 8 ||
                (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true; // only IDATs come between IHDR and IEND, so they are in a row
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawData || length != 0 || pos != size)
                return false;
            width = w;
            height = h;
            return true;
        } else {
            return false;
        }
    }
    return false;
}
