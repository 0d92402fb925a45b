// PNG = signature, IHDR, (PLTE, tRNS), IDAT, IEND; each chunk is length, type, data and the CRC-32
// of type and data. IDAT holds a zlib stream: header 78 01, the filtered rows (a 0 byte before
// each row) cut into stored deflate blocks of at most 65535 bytes, and the Adler-32 of the rows.
#include "support/png_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {

void putU32BigEndian(std::vector<unsigned char>& out, uint32_t value)
{
    // Most significant byte first, shifting by 24, 16, 8 and 0; 13 becomes 00 00 00 0D, as PNG
    // lengths and CRCs need.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data)
{
    putU32BigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so those two are joined in one
    // buffer that is both appended and checksummed.
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putU32BigEndian(out, crc32Of(typed.data(), typed.size()));
}

int bytesPerPixel(PngColour colour)
{
    switch (colour) {
    case PngColour::Grey:
        return 1;
    case PngColour::Rgb:
        return 3;
    case PngColour::Paletted:
        return 1;
    case PngColour::Rgba:
        return 4;
    }
    return 0;
}

} // namespace

uint32_t crc32Of(const unsigned char* data, size_t size, uint32_t crc)
{
    // Reflected CRC-32 with the state inverted on entry and exit, so passing an earlier result as
    // crc continues the sum over further bytes.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t adler32Of(const unsigned char* data, size_t size)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < size; ++i) {
        // Both sums are taken modulo 65521; one byte 0x41 (65) gives a = 66, b = 66, so the result
        // is 0x00420042.
        a = (a + data[i]) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

std::vector<unsigned char> encodePng(const PngImage& image)
{
    const size_t rowBytes = static_cast<size_t>(image.width) * bytesPerPixel(image.colour);
    // The pixel count must match exactly; a 2x3 RGB picture needs 2 * 3 * 3 = 18 bytes.
    if (image.width < 1 || image.height < 1 || image.pixels.size() != rowBytes * image.height)
        throw std::invalid_argument("encodePng: pixel count does not match the size");
    // 768 bytes is 256 entries of three bytes each, the most a one-byte index can reach.
    if (image.colour == PngColour::Paletted &&
        (image.palette.empty() || image.palette.size() % 3 != 0 || image.palette.size() > 768))
        throw std::invalid_argument("encodePng: a paletted picture needs 1..256 RGB palette entries");

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<unsigned char> header;
    putU32BigEndian(header, static_cast<uint32_t>(image.width));
    putU32BigEndian(header, static_cast<uint32_t>(image.height));
    header.push_back(8); // bits per sample
    // The enum values are PNG colour type codes, so the cast writes the type directly.
    header.push_back(static_cast<unsigned char>(image.colour));
    header.push_back(0); // deflate
    header.push_back(0); // filter method 0
    header.push_back(0); // no interlace
    putChunk(png, "IHDR", header);

    if (image.colour == PngColour::Paletted) {
        putChunk(png, "PLTE", image.palette);
        // tRNS goes only with a palette and only when alpha values were given; it must sit between
        // PLTE and IDAT.
        if (!image.paletteAlpha.empty())
            putChunk(png, "tRNS", image.paletteAlpha);
    }

    std::vector<unsigned char> rows;
    rows.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Each row gains one filter byte, so a 2x3 RGB picture makes 3 * (6 + 1) = 21 bytes.
        rows.push_back(0); // filter type None
        auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * y);
        rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(rowBytes));
    }

    // 0x78 0x01 declares deflate with a 32K window, and 0x7801 = 30721 = 31 * 991 passes the
    // header check.
    std::vector<unsigned char> zlib = {0x78, 0x01};
    size_t done = 0;
    do {
        // A stored block's length is 16 bits, so 70000 bytes become blocks of 65535 and 4465, and
        // only the second sets BFINAL.
        size_t block = std::min<size_t>(rows.size() - done, 65535);
        bool last = done + block == rows.size();
        zlib.push_back(last ? 1 : 0); // BFINAL, BTYPE 00 (stored)
        // LEN little-endian, then NLEN, its ones' complement, which decoders check against it.
        zlib.push_back(static_cast<unsigned char>(block));
        zlib.push_back(static_cast<unsigned char>(block >> 8));
        zlib.push_back(static_cast<unsigned char>(~block));
        zlib.push_back(static_cast<unsigned char>(~block >> 8));
        zlib.insert(zlib.end(), rows.begin() + static_cast<std::ptrdiff_t>(done),
                    rows.begin() + static_cast<std::ptrdiff_t>(done + block));
        done += block;
    } while (done < rows.size());
    // The zlib trailer is the Adler-32 of the uncompressed rows, filter bytes included, written
    // big-endian.
    putU32BigEndian(zlib, adler32Of(rows.data(), rows.size()));
    putChunk(png, "IDAT", zlib);

    // IEND has no data, so its CRC covers only the four type bytes.
    putChunk(png, "IEND", {});
    return png;
}

std::vector<unsigned char> encodePngRgba(int width, int height, const std::vector<unsigned char>& rgba)
{
    return encodePng(PngImage{width, height, PngColour::Rgba, rgba, {}, {}});
}

std::vector<unsigned char> encodePngRgb(int width, int height, const std::vector<unsigned char>& rgb)
{
    return encodePng(PngImage{width, height, PngColour::Rgb, rgb, {}, {}});
}

std::vector<unsigned char> solidPngRgba(int width, int height, unsigned char r, unsigned char g,
                                        unsigned char b, unsigned char a)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    // The same four bytes are repeated once per pixel, then encoded as an RGBA PNG.
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {r, g, b, a});
    return encodePngRgba(width, height, rgba);
}
