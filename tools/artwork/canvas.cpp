/*
 * Drawing helpers for the artwork sheets: a seeded random generator and value noise, colour
 * arithmetic, zeroed cairo image surfaces, a box blur, text with shadow, outline and gradient
 * fill, gradient and path shortcuts, and a PNG encoder. Drawing goes onto ARGB32 surfaces from
 * newSurface, and encodePng turns a finished one into PNG bytes by un-premultiplying, bleeding
 * colour into transparent pixels, filtering rows, deflating and wrapping the result in IHDR, IDAT
 * and IEND chunks. drawStyledText and addSoftShadow build their shadows in separate A8 masks
 * softened by blurSurface. Patterns from linearGradient and radialGradient are meant for one
 * fillWith or strokeWith call, which destroys them.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

// The seed is scrambled by a multiply and add so that nearby seeds such as 1 and 2 start from
// distant states; the same seed always yields the same sequence.
Rng makeRng(uint64_t seed)
{
    Rng rng;
    rng.state = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    return rng;
}

uint64_t nextU64(Rng& rng)
{
    // Each call advances the state by a fixed odd step and then mixes the new state with shift,
    // xor and multiply rounds, so the output depends only on the state.
    uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniform(Rng& rng)
{
    // Keeps the top 53 bits and divides by 2^53, giving a double in [0, 1) that never reaches 1.
    return double(nextU64(rng) >> 11) * (1.0 / 9007199254740992.0);
}

double uniform(Rng& rng, double low, double high)
{
    // The result lies in [low, high); high itself is never returned.
    return low + (high - low) * uniform(rng);
}

double gaussian(Rng& rng)
{
    // Six uniforms sum to mean 3 and variance 6/12 = 0.5, so subtracting 3 and multiplying by
    // sqrt(2) gives mean 0 and variance 1, with every value within about ±4.24.
    double sum = 0.0;
    for (int i = 0; i < 6; ++i)
        sum += uniform(rng);
    return (sum - 3.0) * std::sqrt(2.0);
}

static double latticeValue(int x, int y, uint32_t seed)
{
    // Hashes the lattice point and seed; the low 24 bits (0 ... 0xFFFFFF) divided by 0x7FFFFF give
    // 0 to just over 2, so the result runs from -1 to just above 1.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return double(h & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

double valueNoise(double x, double y, uint32_t seed)
{
    // Flooring rather than truncating puts negative coordinates in the right cell: x = -0.25 gives
    // ix = -1 and tx = 0.75.
    double fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    double tx = x - fx, ty = y - fy;
    // Smoothstep easing flattens the slope at lattice points so neighbouring cells join without
    // creases; tx = 0.25 becomes 0.15625 while 0.5 stays 0.5.
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    double a = latticeValue(ix, iy, seed), b = latticeValue(ix + 1, iy, seed);
    double c = latticeValue(ix, iy + 1, seed), d = latticeValue(ix + 1, iy + 1, seed);
    // Blends the four corner values along x on both rows, then between the rows by ty.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fractalNoise(double x, double y, int octaves, uint32_t seed)
{
    // Each octave has half the amplitude, 2.03 times the frequency and a seed 101 further on;
    // dividing by the summed amplitudes keeps the lattice range, e.g. three octaves weigh 1, 0.5
    // and 0.25 over 1.75.
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(x, y, seed + uint32_t(i) * 101u);
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

Colour rgb(int hex, double alpha)
{
    Colour c;
    // 0xFFC070 gives r = 1.0, g = 192/255 ≈ 0.753, b = 112/255 ≈ 0.439; alpha comes separately.
    c.r = ((hex >> 16) & 0xFF) / 255.0;
    c.g = ((hex >> 8) & 0xFF) / 255.0;
    c.b = (hex & 0xFF) / 255.0;
    c.a = alpha;
    return c;
}

Colour mix(const Colour& a, const Colour& b, double t)
{
    Colour c;
    // t = 0 gives a and t = 1 gives b on all four channels, alpha included; t outside 0 ... 1
    // extrapolates without clamping.
    c.r = a.r + (b.r - a.r) * t;
    c.g = a.g + (b.g - a.g) * t;
    c.b = a.b + (b.b - a.b) * t;
    c.a = a.a + (b.a - a.a) * t;
    return c;
}

Colour shade(const Colour& c, double factor)
{
    // Only the colour channels are scaled, each capped at 1 so brightening saturates; alpha is
    // kept.
    Colour out = c;
    out.r = std::min(1.0, c.r * factor);
    out.g = std::min(1.0, c.g * factor);
    out.b = std::min(1.0, c.b * factor);
    return out;
}

void setColour(cairo_t* cr, const Colour& c)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void setColour(cairo_t* cr, const Colour& c, double alpha)
{
    // The given alpha replaces the colour's own.
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

static cairo_surface_t* newClearedSurface(cairo_format_t format, int width, int height)
{
    // The pixels are zeroed (transparent black) directly, over the whole stride including row
    // padding; flush before and mark_dirty after keep cairo's view consistent with that direct
    // write.
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    cairo_surface_flush(surface);
    std::memset(cairo_image_surface_get_data(surface), 0,
                size_t(cairo_image_surface_get_stride(surface)) * size_t(height));
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* newSurface(int width, int height)
{
    return newClearedSurface(CAIRO_FORMAT_ARGB32, width, height);
}

cairo_surface_t* newMask(int width, int height)
{
    return newClearedSurface(CAIRO_FORMAT_A8, width, height);
}

Pixels pixelsOf(cairo_surface_t* surface)
{
    // Flushing makes pending drawing reach memory before the pointer is handed out; the data stays
    // owned by the surface, and anyone writing through it must mark the surface dirty, as
    // blurSurface does.
    cairo_surface_flush(surface);
    Pixels pixels;
    pixels.data = cairo_image_surface_get_data(surface);
    pixels.width = cairo_image_surface_get_width(surface);
    pixels.height = cairo_image_surface_get_height(surface);
    pixels.stride = cairo_image_surface_get_stride(surface);
    return pixels;
}

static void putBigU32(std::vector<unsigned char>& out, uint32_t value)
{
    // PNG stores integers big-endian, most significant byte first.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

static void putChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data)
{
    // A chunk is its data length, a four-byte type, the data and a CRC-32 over type and data only,
    // which is why the checksum starts after the length.
    putBigU32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, uInt(out.size() - start));
    putBigU32(out, uint32_t(crc));
}

// The surface's premultiplied ARGB32 words as straight (not premultiplied) R,G,B,A bytes.
static std::vector<unsigned char> straightRgba(const Pixels& pixels)
{
    // Cairo keeps each pixel as a native 32-bit word with alpha in the top byte and premultiplied
    // R, G, B below; rows come out tightly packed at width * 4 bytes without stride padding.
    const int width = pixels.width, height = pixels.height;
    const size_t rowBytes = size_t(width) * 4;
    std::vector<unsigned char> rgba(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* rowStart = pixels.data + size_t(y) * size_t(pixels.stride);
        const uint32_t* row = reinterpret_cast<const uint32_t*>(rowStart);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24;
            unsigned char* out = &rgba[size_t(y) * rowBytes + size_t(x) * 4];
            for (int c = 0; c < 3; ++c) {
                unsigned v = (p >> (16 - 8 * c)) & 0xFF;
                // Un-premultiplies with rounding: v = 64 under a = 128 gives (16320 + 64) / 128 =
                // 128; fully transparent pixels stay 0, 0, 0 and the cap guards a channel above
                // its alpha.
                out[c] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (v * 255 + a / 2) / a));
            }
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return rgba;
}

// Fully transparent pixels next to the picture take their neighbours' colour, so that
// bilinear filtering at an edge blends toward the edge's own colour instead of black.
static void bleedIntoTransparent(std::vector<unsigned char>& rgba, int width, int height)
{
    // Two passes spread colour at most two pixels out from the ink; each pass reads the previous
    // result and writes a copy, so a pixel filled in one pass cannot feed another in the same
    // pass. Alpha stays 0, so blending shows nothing new.
    const size_t rowBytes = size_t(width) * 4;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<unsigned char> next = rgba;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &next[size_t(y) * rowBytes + size_t(x) * 4];
                // Only pixels that are transparent and still black are filled; inked ones and
                // those coloured by the first pass are left.
                if (rgba[size_t(y) * rowBytes + size_t(x) * 4 + 3] != 0 || (p[0] | p[1] | p[2]) != 0)
                    continue;
                int sum[3] = {0, 0, 0}, weight = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;
                        const unsigned char* q = &rgba[size_t(ny) * rowBytes + size_t(nx) * 4];
                        // An inked neighbour weighs by its alpha, a bled transparent one by 1, so
                        // an alpha 255 neighbour outweighs a bled one 255 to 1 and the first ring
                        // follows the ink.
                        int w = q[3] != 0 ? q[3] : ((q[0] | q[1] | q[2]) != 0 ? 1 : 0);
                        for (int c = 0; c < 3; ++c)
                            sum[c] += q[c] * w;
                        weight += w;
                    }
                }
                if (weight > 0)
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<unsigned char>(sum[c] / weight);
            }
        }
        rgba.swap(next);
    }
}

// The PNG image data before compression: each row prefixed by the filter (none, sub or up) that
// leaves the smallest sum of magnitudes. Average and Paeth are left out: they hardly shrink these
// pictures (a background comes out 1% larger with all five) but are the slowest to undo, and the
// saver decodes a 2048 x 1024 background while the user waits for the first frame (a third
// faster without them).
static std::vector<unsigned char> filterRows(const std::vector<unsigned char>& rgba, int width, int height)
{
    // Every row is tried with each of the three filters and the one with the smallest score wins;
    // ties keep the earlier filter, so none is preferred over sub over up. The first row predicts
    // from a zero row, as PNG defines.
    const size_t rowBytes = size_t(width) * 4;
    std::vector<unsigned char> filtered;
    filtered.reserve((rowBytes + 1) * size_t(height));
    std::vector<unsigned char> candidate(rowBytes);
    std::vector<unsigned char> best(rowBytes);
    std::vector<unsigned char> zero(rowBytes, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* cur = &rgba[size_t(y) * rowBytes];
        const unsigned char* up = y > 0 ? &rgba[size_t(y - 1) * rowBytes] : zero.data();
        long bestScore = -1;
        int bestFilter = 0;
        for (int filter = 0; filter < 3; ++filter) {
            long score = 0;
            for (size_t i = 0; i < rowBytes; ++i) {
                // The left neighbour is the same channel of the previous pixel, four bytes back;
                // predictions use unfiltered bytes, as the decoder rebuilds them.
                int a = i >= 4 ? cur[i - 4] : 0, b = up[i];
                int predicted = filter == 0 ? 0 : filter == 1 ? a : b;
                unsigned char v = static_cast<unsigned char>(cur[i] - predicted);
                candidate[i] = v;
                // Bytes count as signed differences, so 255 scores 1 like -1 and 128 scores the
                // most.
                score += v < 128 ? v : 256 - v;
            }
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestFilter = filter;
                // Swapping keeps the winner without a copy; candidate then holds scrap that the
                // next filter overwrites.
                best.swap(candidate);
            }
        }
        filtered.push_back(static_cast<unsigned char>(bestFilter));
        filtered.insert(filtered.end(), best.begin(), best.end());
    }
    return filtered;
}

// zlib stream of the filtered rows; false when zlib fails (then packed is left empty).
static bool deflateRows(const std::vector<unsigned char>& filtered, std::vector<unsigned char>& packed)
{
    // compressBound sizes the buffer for the worst case; compress2 at level 6 replaces packedSize
    // with the real length, to which the buffer is then shrunk.
    uLongf packedSize = compressBound(uLong(filtered.size()));
    packed.resize(packedSize);
    int result = compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 6);
    if (result != Z_OK) {
        std::fprintf(stderr, "sylvara_artwork: cannot compress a picture: zlib error %d\n", result);
        packed.clear();
        return false;
    }
    packed.resize(packedSize);
    return true;
}

// Returns an empty vector when compression fails, so an empty result marks a picture that could
// not be encoded.
std::vector<unsigned char> encodePng(cairo_surface_t* surface)
{
    const Pixels pixels = pixelsOf(surface);
    std::vector<unsigned char> rgba = straightRgba(pixels);
    bleedIntoTransparent(rgba, pixels.width, pixels.height);
    std::vector<unsigned char> packed;
    if (!deflateRows(filterRows(rgba, pixels.width, pixels.height), packed))
        return {};

    // The eight-byte PNG signature.
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putBigU32(header, uint32_t(pixels.width));
    putBigU32(header, uint32_t(pixels.height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

// One box pass of radius r along a line of n samples with the given stride (in bytes).
static void boxLine(unsigned char* base, int n, int stride, int channels, int r, std::vector<int>& tmp)
{
    // A running sum over a window of 2r + 1 samples, with positions past either end clamped to the
    // end sample; each output is the rounded mean, e.g. r = 1 over 10, 20, 30 sums 60 and gives
    // (60 + 1) / 3 = 20. Sums go to tmp first because later windows still read the original
    // samples.
    tmp.assign(size_t(n) * size_t(channels), 0);
    int window = 2 * r + 1;
    for (int c = 0; c < channels; ++c) {
        int sum = 0;
        for (int i = -r; i <= r; ++i) {
            int j = std::min(std::max(i, 0), n - 1);
            sum += base[size_t(j) * size_t(stride) + size_t(c)];
        }
        for (int i = 0; i < n; ++i) {
            tmp[size_t(i) * size_t(channels) + size_t(c)] = sum;
            int out = std::max(i - r, 0);
            int in = std::min(i + r + 1, n - 1);
            sum += base[size_t(in) * size_t(stride) + size_t(c)] -
                   base[size_t(out) * size_t(stride) + size_t(c)];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            base[size_t(i) * size_t(stride) + size_t(c)] = static_cast<unsigned char>(
                (tmp[size_t(i) * size_t(channels) + size_t(c)] + window / 2) / window);
}

void blurSurface(cairo_surface_t* surface, double sigma)
{
    // Zero or negative sigma leaves the surface untouched.
    if (sigma <= 0.0)
        return;
    const Pixels pixels = pixelsOf(surface);
    int width = pixels.width, height = pixels.height, stride = pixels.stride;
    // A8 masks blur one channel; ARGB32 blurs all four alike, so premultiplied colour stays in
    // step with alpha.
    int channels = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    // Three box passes of width w give a deviation of sqrt((w*w - 1) / 4).
    int r = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<int> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxLine(pixels.data + size_t(y) * size_t(stride), width, channels, channels, r, tmp);
        for (int x = 0; x < width; ++x)
            boxLine(pixels.data + size_t(x) * size_t(channels), height, stride, channels, r, tmp);
    }
    // The pixels were changed behind cairo's back.
    cairo_surface_mark_dirty(surface);
}

// Each Face maps to a DejaVu family, weight and slant through cairo's toy font selection, with
// grey antialiasing.
void selectFace(cairo_t* cr, Face face, double size)
{
    const char* family = "DejaVu Sans";
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
    switch (face) {
    case Face::Sans:
        break;
    case Face::SansBold:
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::SansCondensedBold:
        family = "DejaVu Sans Condensed";
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::SansLight:
        family = "DejaVu Sans Light";
        break;
    case Face::Serif:
        family = "DejaVu Serif";
        break;
    case Face::SerifBold:
        family = "DejaVu Serif";
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::SerifItalic:
        family = "DejaVu Serif";
        slant = CAIRO_FONT_SLANT_ITALIC;
        break;
    }
    cairo_select_font_face(cr, family, slant, weight);
    cairo_set_font_size(cr, size);
    // Outlines without hinting scale smoothly and look the same at every size.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

InkBox measureText(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    InkBox box;
    // The bearings are offsets from the pen to the ink's top-left in user space, so ink starts at
    // pen x + box.x; drawTitleText draws at -box.x to start the ink exactly at its x.
    box.x = e.x_bearing;
    box.y = e.y_bearing;
    box.width = e.width;
    box.height = e.height;
    box.advance = e.x_advance;
    return box;
}

void drawStyledText(cairo_t* cr, cairo_surface_t* target, const std::string& text, double x, double y,
                    const TextStyle& style)
{
    // The shadow is drawn first, into a separate A8 mask the size of target; only its size is
    // taken from target, and the result is painted through cr below the outline and fill.
    if (style.shadowBlur > 0.0) {
        cairo_surface_t* mask =
            newMask(cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
        cairo_t* mc = cairo_create(mask);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_set_font_face(mc, cairo_get_font_face(cr));
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_get_font_options(cr, options);
        cairo_set_font_options(mc, options);
        cairo_font_options_destroy(options);
        cairo_matrix_t fontMatrix;
        cairo_get_font_matrix(cr, &fontMatrix);
        // Translating before applying cr's matrix puts the shadow offset in device pixels, not
        // user units.
        cairo_translate(mc, style.shadowDx, style.shadowDy);
        cairo_transform(mc, &matrix);
        // The font matrix is set after the transform because it is relative to user space; this
        // keeps the mask's glyphs the same size as those on cr.
        cairo_set_font_matrix(mc, &fontMatrix);
        cairo_move_to(mc, x, y);
        cairo_text_path(mc, text.c_str());
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_fill_preserve(mc);
        if (style.outlineWidth > 0.0) {
            cairo_set_line_width(mc, style.outlineWidth * 2.0);
            cairo_set_line_join(mc, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(mc);
        }
        cairo_destroy(mc);
        blurSurface(mask, style.shadowBlur);
        cairo_save(cr);
        // An identity matrix lines the mask's pixel grid up with the target's.
        cairo_identity_matrix(cr);
        setColour(cr, style.shadow);
        cairo_mask_surface(cr, mask, 0, 0);
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    // Clearing any leftover path ensures only this text is stroked and filled.
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    if (style.outlineWidth > 0.0) {
        setColour(cr, style.outline);
        // The stroke is twice outlineWidth wide because the fill covers its inner half, leaving
        // outlineWidth showing outside the glyphs.
        cairo_set_line_width(cr, style.outlineWidth * 2.0);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
    }
    double x1, y1, x2, y2;
    // The fill extents of the glyph path make the gradient run from style.top at the ink's top to
    // style.bottom at its bottom.
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    fillWith(cr, linearGradient(0, y1, 0, y2,
                                {{0, style.top.r, style.top.g, style.top.b, style.top.a},
                                 {1, style.bottom.r, style.bottom.g, style.bottom.b, style.bottom.a}}));
}

void addSoftShadow(cairo_surface_t* surface, double blur, double dx, double dy, double opacity)
{
    cairo_surface_t* shadow =
        newMask(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    cairo_t* sc = cairo_create(shadow);
    // Painting the ARGB picture into an A8 mask keeps only its alpha, shifted by dx and dy.
    cairo_set_source_surface(sc, surface, dx, dy);
    cairo_paint(sc);
    cairo_destroy(sc);
    blurSurface(shadow, blur);
    cairo_t* cr = cairo_create(surface);
    // DEST_OVER puts the shadow beneath existing pixels, so it shows only where the picture is
    // transparent or partly so.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_set_source_rgba(cr, 0.02, 0.01, 0.0, opacity);
    cairo_mask_surface(cr, shadow, 0, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(shadow);
}

static cairo_pattern_t* withStops(cairo_pattern_t* pattern, std::initializer_list<ColourStop> stops)
{
    // Returning the pattern lets creation and stops fit in one expression; the caller owns it.
    for (const ColourStop& stop : stops)
        cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.r, stop.g, stop.b, stop.a);
    return pattern;
}

cairo_pattern_t* linearGradient(double x0, double y0, double x1, double y1,
                                std::initializer_list<ColourStop> stops)
{
    return withStops(cairo_pattern_create_linear(x0, y0, x1, y1), stops);
}

cairo_pattern_t* radialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                                std::initializer_list<ColourStop> stops)
{
    return withStops(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1), stops);
}

void fillWith(cairo_t* cr, cairo_pattern_t* pattern, bool keepPath)
{
    // keepPath leaves the path in place for a following stroke; the pattern is destroyed either
    // way, so it must not be used again.
    cairo_set_source(cr, pattern);
    if (keepPath)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

void strokeWith(cairo_t* cr, cairo_pattern_t* pattern)
{
    cairo_set_source(cr, pattern);
    cairo_stroke(cr);
    cairo_pattern_destroy(pattern);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    const double pi = 3.14159265358979323846;
    // A new sub-path keeps the shape from joining the previous point; corners are built top-right,
    // bottom-right, bottom-left, top-left in cairo's y-down space.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void ovalPath(cairo_t* cr, double x, double y, double rx, double ry, double angle)
{
    const double pi = 3.14159265358979323846;
    // The unit circle is built in a translated, rotated and scaled space; cairo stores path points
    // in device space, so after restore the ellipse stays while a later stroke uses the unscaled
    // pen.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (angle != 0.0)
        cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_restore(cr);
}
