// The programs' icon, "sylvara.ico": one of the saver's own leaves, turned a little so that it
// stands out against the square, at every size Windows asks for (16 to 256 pixels). The sizes
// up to 64 are 32-bit DIB images with their AND mask, the form every part of Windows (and the
// installer's own icon code) reads; 256 is a PNG, as Windows has stored its large icons since
// Vista. Each size is drawn from the 256-pixel leaf with Cairo's best filter, not scaled from
// the next size, so that small sizes do not blur twice.
#include "artwork.h"

#include "resources/byte_writer.h"

#include <algorithm>
#include <cstdint>

namespace {

const int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
const int kLargestDib = 64; // sizes above are stored as PNG

// The leaf on a clear square of size x size, turned 20 degrees and filling most of it.
cairo_surface_t* paintIconLeaf(cairo_surface_t* leaf, int size)
{
    cairo_surface_t* icon = newSurface(size, size);
    cairo_t* cr = cairo_create(icon);
    const double kPi = 3.14159265358979323846;
    double scale = size / 256.0 * 1.12;
    cairo_translate(cr, size / 2.0, size / 2.0);
    cairo_rotate(cr, -20.0 * kPi / 180.0);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -128.0, -128.0);
    cairo_set_source_surface(cr, leaf, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(icon);
    return icon;
}

// A 32-bit DIB as an icon holds it: the header with twice the height (image and mask), the
// straight-alpha BGRA rows bottom-up, then the 1-bit AND mask (set where fully clear).
std::vector<unsigned char> encodeIconDib(cairo_surface_t* icon)
{
    const Pixels pixels = pixelsOf(icon);
    const int size = pixels.width;
    std::vector<unsigned char> out;
    putU32(out, 40);
    putU32(out, uint32_t(size));
    putU32(out, uint32_t(size * 2));
    putU16(out, 1);  // planes
    putU16(out, 32); // bits per pixel
    putU32(out, 0);  // no compression
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels.data + size_t(y) * pixels.stride);
        for (int x = 0; x < size; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24;
            for (int c = 0; c < 3; ++c) { // blue, green, red
                unsigned v = (p >> (8 * c)) & 0xFF;
                out.push_back(a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (v * 255 + a / 2) / a)));
            }
            out.push_back(static_cast<unsigned char>(a));
        }
    }
    const int maskRowBytes = (size + 31) / 32 * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::vector<unsigned char> mask(size_t(maskRowBytes), 0);
        for (int x = 0; x < size; ++x)
            if (alphaAt(pixels, x, y) == 0)
                mask[size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

} // namespace

std::vector<unsigned char> buildIcon()
{
    cairo_surface_t* leaf = paintLeaf(1, 1);
    std::vector<std::vector<unsigned char>> images;
    for (int size : kIconSizes) {
        cairo_surface_t* icon = paintIconLeaf(leaf, size);
        images.push_back(size > kLargestDib ? encodePng(icon) : encodeIconDib(icon));
        cairo_surface_destroy(icon);
    }
    cairo_surface_destroy(leaf);

    const size_t count = images.size();
    std::vector<unsigned char> out;
    putU16(out, 0); // reserved
    putU16(out, 1); // an icon, not a cursor
    putU16(out, unsigned(count));
    uint32_t offset = uint32_t(6 + 16 * count);
    for (size_t i = 0; i < count; ++i) {
        if (images[i].empty())
            return {};
        int size = kIconSizes[i];
        out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size)); // 0 stands for 256
        out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
        out.push_back(0); // no palette
        out.push_back(0);
        putU16(out, 1);  // planes
        putU16(out, 32); // bits per pixel
        putU32(out, uint32_t(images[i].size()));
        putU32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::vector<unsigned char>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}
