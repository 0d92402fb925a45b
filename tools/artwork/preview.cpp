// "preview.ppk": the picture shown in the screensaver dialog's small pane, a 24-bit BMP of
// 152 x 112. It shows the saver's look in miniature: the golden-evening background as a 4:3
// screen sees it, a handful of falling leaves and the digital clock in its corner.
#include "artwork.h"

#include "resources/byte_writer.h"

#include <cmath>
#include <cstring>

namespace {

const int kWidth = 152;
const int kHeight = 112;

// Rows bottom-up, blue-green-red, each padded to a multiple of 4 bytes.
std::vector<unsigned char> encodeBmp(cairo_surface_t* surface)
{
    const Pixels pixels = pixelsOf(surface);
    int width = pixels.width, height = pixels.height;
    // Each row holds 3 bytes per pixel, rounded up to a multiple of 4: 152 × 3 = 456 needs no
    // padding, while a width of 153 would give 459, rounded to 460.
    uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    uint32_t imageBytes = rowBytes * uint32_t(height);
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    // The file size is the 14-byte file header, plus the 40-byte info header, plus the pixels; at
    // 152 × 112 that is 54 + 51072 = 51126.
    putU32(out, 14 + 40 + imageBytes);
    putU32(out, 0);
    putU32(out, 14 + 40);
    putU32(out, 40);
    putU32(out, uint32_t(width));
    // A positive height tells readers the rows are stored bottom-up, which is why the loop below
    // starts at the last row.
    putU32(out, uint32_t(height));
    putU16(out, 1);
    putU16(out, 24);
    putU32(out, 0); // no compression
    putU32(out, imageBytes);
    putU32(out, 2835); // 72 dots per inch
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* row = pixels.data + size_t(y) * size_t(pixels.stride);
        for (int x = 0; x < width; ++x) {
            // Each source pixel spans 4 bytes; the first three are written in order and the fourth
            // is dropped.
            out.push_back(row[x * 4 + 0]);
            out.push_back(row[x * 4 + 1]);
            out.push_back(row[x * 4 + 2]);
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

struct PngSource {
    const std::vector<unsigned char>* bytes;
    size_t pos;
};

cairo_status_t readPngBytes(void* closure, unsigned char* data, unsigned int length)
{
    PngSource* source = static_cast<PngSource*>(closure);
    // pos never passes the end, so this difference cannot wrap. A request longer than what remains
    // fails the read instead of copying past the end.
    if (source->bytes->size() - source->pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->bytes->data() + source->pos, length);
    source->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// The pack's own picture, decoded again (cheaper than painting it twice).
cairo_surface_t* decodePicture(const std::vector<PackEntrySource>& pack, const std::string& name)
{
    for (const PackEntrySource& entry : pack) {
        if (entry.name == name) {
            // The stream is read only during this call, so a reader state local to the loop is
            // enough.
            PngSource source{&entry.bytes, 0};
            return cairo_image_surface_create_from_png_stream(readPngBytes, &source);
        }
    }
    // A name not in the pack gives a 1 × 1 surface, so the drawing goes on without that picture.
    return newSurface(1, 1);
}

} // namespace

std::vector<unsigned char> buildPreviewBmp(const std::vector<PackEntrySource>& mainPack)
{
    cairo_surface_t* surface = newSurface(kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);

    // The background as a 4:3 screen shows it: the middle 104.6 of its 184 units, 77 of 80 tall.
    cairo_surface_t* background = decodePicture(mainPack, "fon1.png");
    // The background is taken as 2048 × 1024 texels, giving 1164.2 × 985.6 visible. The scale is
    // then 152/1164.2 ≈ 0.131 across and 112/985.6 ≈ 0.114 down.
    double visibleW = 104.6 / 184.0 * 2048.0, visibleH = 77.0 / 80.0 * 1024.0;
    cairo_save(cr);
    cairo_scale(cr, kWidth / visibleW, kHeight / visibleH);
    // This shifts the crop to the middle, by about 441.9 texels across and 19.2 down.
    cairo_translate(cr, -(2048.0 - visibleW) / 2.0, -(1024.0 - visibleH) / 2.0);
    cairo_set_source_surface(cr, background, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(background);

    struct Fallen {
        int shape, colouring;
        double x, y, size, angle;
    };
    // shape and colouring pick "list<shape><colouring>.png". x and y place the leaf's centre in
    // preview pixels, size is its width in pixels, and angle is in radians.
    const Fallen leaves[] = {{1, 2, 30, 22, 30, 0.5},  {3, 3, 108, 14, 24, -0.7}, {2, 1, 70, 48, 20, 2.2},
                             {1, 3, 24, 80, 26, -1.9}, {3, 2, 126, 56, 18, 1.1},  {2, 2, 56, 96, 22, 0.2},
                             {1, 1, 92, 30, 14, 2.8}};
    for (const Fallen& leaf : leaves) {
        std::string name = "list" + std::to_string(leaf.shape) + std::to_string(leaf.colouring) + ".png";
        cairo_surface_t* picture = decodePicture(mainPack, name);
        cairo_save(cr);
        cairo_translate(cr, leaf.x, leaf.y);
        cairo_rotate(cr, leaf.angle);
        // Each leaf picture is taken as 256 square; size 30 gives a scale of about 0.117. Moving
        // by −128 puts the picture's centre at the origin, so the rotation turns the leaf about
        // its own centre.
        cairo_scale(cr, leaf.size / 256.0, leaf.size / 256.0);
        cairo_translate(cr, -128, -128);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    }

    // The clock in the bottom-right corner.
    roundedRect(cr, 98, 92, 50, 17, 3.5);
    cairo_set_source_rgba(cr, 0.1, 0.06, 0.03, 0.62);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1.0, 0.84, 0.55, 0.8);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    selectFace(cr, Face::SansCondensedBold, 17.0);
    InkBox box = measureText(cr, "10:09");
    TextStyle style;
    style.top = rgb(0xFFF4DC);
    style.bottom = rgb(0xFFC677);
    style.outline = rgb(0x2A1606, 0.9);
    style.outlineWidth = 0.6;
    // Subtracting the ink box centres the visible glyphs on x = 123, the middle of the 98…148 box.
    // The baseline is at 106.5.
    drawStyledText(cr, surface, "10:09", 123 - box.x - box.width / 2, 106.5, style);
    cairo_destroy(cr);

    // The surface is encoded before it is destroyed, because encodeBmp reads its pixels.
    std::vector<unsigned char> bmp = encodeBmp(surface);
    cairo_surface_destroy(surface);
    return bmp;
}
