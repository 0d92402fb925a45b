// The "Plasma" and "Fire" generators.
//
// Plasma: the value at a pixel is a sum of three sines of the column and three sines of the row,
// added in that order. The column half depends on x alone and the row half on y alone, so each
// call computes the column sums once per block of columns and the three row sines once per row
// and block; a pixel then costs three additions and a table lookup. Because the additions keep
// their left-to-right order, (((c1 + c2) + c4) + r1) + r2) + r4, the bytes equal those of six
// sines per pixel exactly. Columns are taken in blocks of kPlasmaBlock so that the scratch sums
// live on the stack whatever the width.
//
// Fire: a heat field with three hidden rows under the picture. Each step plants random heat in
// the hidden rows and one spark in the lower half of the picture, then every visible cell takes
// the mean of its two side neighbours and the six cells of the two rows below, less one, into the
// other buffer; the buffers then swap. The rand() calls keep a fixed order (count, then column,
// row, value for each planting, then the spark's column, row, value) so a seeded run repeats.

#include "dyntex/generators.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kPlasmaBlock = 1024; // columns whose sums are kept at once (8 KiB of stack)
static_assert(kPlasmaBlock % 16 == 0, "every block starts on a grid column");
constexpr unsigned char kGridGreen = 127;

// The pixel for each byte b = truncated (s * 21 + 128): base colour + (b - 120), opaque only on
// the thin band 121..126.
void buildPlasmaTable(const PlasmaColour& colour, unsigned char table[256][4])
{
    for (int b = 0; b < 256; ++b) {
        const unsigned char d = static_cast<unsigned char>(b - 120);
        table[b][0] = static_cast<unsigned char>(colour.red + d);
        table[b][1] = static_cast<unsigned char>(colour.green + d);
        table[b][2] = static_cast<unsigned char>(colour.blue + d);
        // As a signed byte: 121..126 opaque; 120 and below, 127, and every b from 128 see-through.
        const signed char sb = static_cast<signed char>(b);
        table[b][3] = (sb > 120 && sb < 127) ? 255 : 0;
    }
}

inline bool onGrid(int32_t i, int32_t size)
{
    return (i & 15) == 0 || i == size - 1;
}

} // namespace

void plasmaGenerator(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels, void* userData)
{
    const PlasmaColour& colour = *static_cast<const PlasmaColour*>(userData);
    unsigned char table[256][4];
    buildPlasmaTable(colour, table);

    const double t = ticks;
    const double kx = 6.28 / width;
    const double ky = 6.28 / height;
    const double t1 = 0.00012 * t;
    const double t2 = 0.00024 * t;
    const double t4 = 0.0048 * t;

    double columnSum[kPlasmaBlock];
    for (int32_t x0 = 0; x0 < width; x0 += kPlasmaBlock) {
        const int32_t count = width - x0 < kPlasmaBlock ? width - x0 : kPlasmaBlock;
        for (int32_t i = 0; i < count; ++i) {
            const double x = x0 + i;
            columnSum[i] = (std::sin(kx * x - t1) + std::sin(2 * kx * x - t2)) + std::sin(4 * kx * x - t4);
        }
        for (int32_t y = 0; y < height; ++y) {
            const double yd = y;
            const double r1 = std::sin(ky * yd - t1);
            const double r2 = std::sin(2 * ky * yd - t2);
            const double r4 = std::sin(4 * ky * yd - t4);
            unsigned char* out = pixels + (static_cast<size_t>(y) * width + x0) * 4;
            for (int32_t i = 0; i < count; ++i) {
                const double s = ((columnSum[i] + r1) + r2) + r4;
                // s lies in [-6, 6], so v lies in [2, 254] and the conversion is exact truncation.
                const int b = static_cast<int>(s * 21 + 128) & 0xFF;
                std::memcpy(out + i * 4, table[b], 4);
            }
            if (onGrid(y, height)) {
                for (int32_t i = 0; i < count; ++i) {
                    out[i * 4 + 1] = kGridGreen;
                    out[i * 4 + 3] = 255;
                }
            } else {
                for (int32_t i = 0; i < count; i += 16) {
                    out[i * 4 + 1] = kGridGreen;
                    out[i * 4 + 3] = 255;
                }
                if (x0 + count == width) {
                    out[(count - 1) * 4 + 1] = kGridGreen;
                    out[(count - 1) * 4 + 3] = 255;
                }
            }
        }
    }
}

void fillPaletteRamp(FireState& state, uint8_t from, uint8_t to, uint8_t startRed, uint8_t startGreen,
                     uint8_t startBlue, uint8_t startAlpha, uint8_t endRed, uint8_t endGreen, uint8_t endBlue,
                     uint8_t endAlpha)
{
    const int start[4] = {startRed, startGreen, startBlue, startAlpha};
    const int end[4] = {endRed, endGreen, endBlue, endAlpha};
    for (uint8_t i = from; i < to; ++i) {
        const double f = static_cast<double>(i - from) / static_cast<double>(to - from);
        for (int c = 0; c < 4; ++c)
            state.palette[i][c] =
                static_cast<unsigned char>(static_cast<int>(start[c] + (end[c] - start[c]) * f));
    }
}

void initFireState(FireState& state, int32_t width, int32_t height)
{
    state.stride = width;
    state.rows = height + 3;
    const size_t cells = static_cast<size_t>(state.stride) * static_cast<size_t>(state.rows);
    state.currentHeat.assign(cells, 0);
    state.nextHeat.assign(cells, 0);

    fillPaletteRamp(state, 0, 64, 0, 0, 0, 0, 255, 51, 36, 140);
    fillPaletteRamp(state, 64, 96, 255, 51, 36, 140, 255, 189, 51, 255);
    fillPaletteRamp(state, 96, 128, 255, 189, 51, 255, 255, 237, 51, 255);
    fillPaletteRamp(state, 128, 196, 255, 237, 51, 255, 100, 100, 189, 255);
    fillPaletteRamp(state, 196, 255, 100, 100, 189, 255, 255, 231, 51, 255);
}

void releaseFireState(void* userData)
{
    FireState* state = static_cast<FireState*>(userData);
    if (!state)
        return;
    delete state;
}

void fireGenerator(int32_t, int32_t width, int32_t height, unsigned char* pixels, void* userData)
{
    FireState& state = *static_cast<FireState*>(userData);
    unsigned char* a = state.currentHeat.data();
    unsigned char* b = state.nextHeat.data();
    const size_t w = static_cast<size_t>(width);

    // Plant heat in the hidden rows, then one spark in the lower half of the picture.
    const int n = std::rand() & (width - 1);
    for (int i = 0; i < n; ++i) {
        const int x = std::rand() % width;
        const int r = height + std::rand() % 3;
        a[r * w + x] = static_cast<unsigned char>(std::rand() & 255);
    }
    {
        const int half = height >> 1;
        const int x = std::rand() % width;
        const int r = half + std::rand() % half;
        a[r * w + x] = static_cast<unsigned char>(std::rand() & 255);
    }

    // Rise and cool from a into b, one visible row at a time; each finished row goes straight
    // through the palette while it is still in the cache.
    uint32_t palette[256];
    std::memcpy(palette, state.palette, sizeof palette);
    for (int32_t r = 0; r < height; ++r) {
        const unsigned char* row0 = a + r * w;
        const unsigned char* row1 = row0 + w;
        const unsigned char* row2 = row1 + w;
        unsigned char* next = b + r * w;
        next[0] = 0;
        for (size_t x = 1; x + 1 < w; ++x) {
            const unsigned sum = row0[x - 1] + row0[x + 1] + row1[x - 1] + row1[x] + row1[x + 1] +
                                 row2[x - 1] + row2[x] + row2[x + 1];
            unsigned heat = sum >> 3;
            heat -= heat != 0;
            next[x] = static_cast<unsigned char>(heat);
        }
        next[w - 1] = 0;

        unsigned char* out = pixels + r * w * 4;
        for (size_t x = 0; x < w; ++x)
            std::memcpy(out + x * 4, &palette[next[x]], 4);
    }

    state.currentHeat.swap(state.nextHeat);
}
