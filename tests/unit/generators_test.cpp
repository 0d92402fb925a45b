/*
 * Checks the two texture generators against fixed pixel values and against plain reference
 * versions. Plasma output is compared byte for byte with a six-sines reference over many sizes and
 * ticks. Fire output and both heat buffers are compared step by step with ReferenceFire, with
 * srand reseeded to the same value before each side so that both draw the same random numbers.
 * Fire states come from newFire and are handed back through releaseFireState.
 */
#include "dyntex/generators.h"

#include "support/plasma_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Holds one pixel as ints, so that mismatches print as numbers through the operator<< below.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba pixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y)
{
    // Pixels are four bytes each, row after row: (5, 5) in a 64-wide image starts at byte (5 * 64
    // + 5) * 4 = 1300.
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

std::vector<unsigned char> plasma(int width, int height, int ticks, PlasmaColour colour)
{
    // Filled with 0xCD first, so any byte the generator leaves unwritten shows up as a mismatch.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0xCD);
    plasmaGenerator(ticks, width, height, pixels.data(), &colour);
    return pixels;
}

FireState* newFire(int width, int height)
{
    // Heap-allocated; each test passes it to releaseFireState when done.
    FireState* state = new FireState;
    initFireState(*state, width, height);
    return state;
}

} // namespace

TEST(Plasma, PixelsAtTickZero)
{
    const std::vector<unsigned char> pixels = plasma(64, 64, 0, {10, 20, 30});
    EXPECT_EQ(pixelAt(pixels, 64, 0, 0), (Rgba{18, 127, 38, 255})); // s = 0, on the grid
    EXPECT_EQ(pixelAt(pixels, 64, 5, 5), (Rgba{111, 121, 131, 0})); // b = 221, see-through
    EXPECT_EQ(pixelAt(pixels, 64, 25, 1), (Rgba{16, 26, 36, 255})); // b = 126, in a band
}

// With base green 20 a band pixel has green 21..26, so green 127 with alpha 255 marks the grid alone.
TEST(Plasma, GridLinesAreOpaqueGreenOnEverySixteenthAndTheLastLine)
{
    for (int ticks : {0, 777, 54321}) {
        const std::vector<unsigned char> pixels = plasma(64, 64, ticks, {10, 20, 30});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const Rgba c = pixelAt(pixels, 64, x, y);
                const bool grid = x % 16 == 0 || y % 16 == 0 || x == 63 || y == 63;
                EXPECT_EQ(c.g == 127 && c.a == 255, grid) << "ticks " << ticks << " at " << x << "," << y;
            }
    }
}

TEST(Plasma, ColourWrapsModulo256)
{
    const std::vector<unsigned char> pixels = plasma(64, 64, 0, {250, 200, 255});
    EXPECT_EQ(pixelAt(pixels, 64, 0, 0), (Rgba{2, 127, 7, 255})); // d = 8
    EXPECT_EQ(pixelAt(pixels, 64, 5, 5), (Rgba{95, 45, 100, 0})); // d = 101
}

// The product sums per-column and per-row parts; the bytes must equal six sines per pixel,
// including sizes that cross the column blocks and ticks far from zero or negative.
TEST(Plasma, EqualsTheSixSinesReferenceByteForByte)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 2}, {2, 2}, {17, 5}, {64, 64}, {256, 256}, {100, 33}, {1030, 3}, {3, 1030}};
    const int ticks[] = {0, 1, 16, 12345, 987654, 2147483647, -40000};
    const PlasmaColour colour{200, 13, 77};
    for (const Size& size : sizes)
        for (int t : ticks) {
            std::vector<unsigned char> expected(static_cast<size_t>(size.width) * size.height * 4);
            plasmaReference(t, size.width, size.height, expected.data(), colour);
            const std::vector<unsigned char> actual = plasma(size.width, size.height, t, colour);
            EXPECT_TRUE(expected == actual) << size.width << "x" << size.height << " at " << t;
        }
}

TEST(Fire, PaletteEntries)
{
    FireState* state = newFire(8, 8);
    struct Entry {
        int index;
        Rgba colour;
    };
    const Entry entries[] = {
        {0, {0, 0, 0, 0}},          {1, {3, 0, 0, 2}},        {32, {127, 25, 18, 70}},
        {63, {251, 50, 35, 137}},   {64, {255, 51, 36, 140}}, {128, {255, 237, 51, 255}},
        {254, {252, 228, 53, 255}},
    };
    for (const Entry& e : entries) {
        // Each palette entry is four bytes in RGBA order; in the cases listed, alpha climbs from 0
        // at entry 0 to 255 by entry 128.
        const unsigned char* p = state->palette[e.index];
        EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), e.colour) << "entry " << e.index;
    }
    releaseFireState(state);
}

TEST(Fire, StartsColdWithZeroedHeatAndHiddenRows)
{
    FireState* state = newFire(10, 6);
    EXPECT_EQ(state->stride, 10);
    // Heat keeps three hidden rows under the visible ones: 6 + 3 = 9 rows of stride 10, hence the
    // 90 cells checked.
    EXPECT_EQ(state->rows, 9);
    for (int i = 0; i < 90; ++i) {
        ASSERT_EQ(state->currentHeat[i], 0);
        ASSERT_EQ(state->nextHeat[i], 0);
    }
    releaseFireState(state);
}

// The first step shows transparent black except around the spark and on the two lowest rows,
// which read the hidden rows where heat was planted.
TEST(Fire, FirstStepIsDarkButForTheSparkAndTheLowestRows)
{
    const int w = 64, h = 64;
    const unsigned seed = 4242;
    srand(seed);
    // Replays the generator's random draws to find the spark: the planting count, three draws per
    // planting (column, hidden row, heat), then the spark's column and its row in the lower half.
    const int plantings = rand() & (w - 1);
    for (int i = 0; i < 3 * plantings; ++i)
        rand();
    const int sparkX = rand() % w;
    const int sparkRow = h / 2 + rand() % (h / 2);

    FireState* state = newFire(w, h);
    std::vector<unsigned char> pixels(w * h * 4, 0xCD);
    // Reseeded so that the generator draws the very numbers just replayed.
    srand(seed);
    fireGenerator(0, w, h, pixels.data(), state);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Output row y averages heat rows y to y + 2 over columns x - 1 to x + 1, so the spark
            // can light only the three rows ending at its own and the three columns around it.
            const bool nearSpark = y >= sparkRow - 2 && y <= sparkRow && x >= sparkX - 1 && x <= sparkX + 1;
            // Rows h - 2 and h - 1 read into hidden rows h and h + 1, where heat is planted.
            const bool lowest = y >= h - 2;
            // Outer columns always get zero heat, so they show palette entry 0, transparent black.
            const bool outer = x == 0 || x == w - 1;
            if (outer || (!nearSpark && !lowest)) {
                EXPECT_EQ(pixelAt(pixels, w, x, y), (Rgba{0, 0, 0, 0})) << x << "," << y;
            }
        }
    releaseFireState(state);
}

TEST(Fire, OuterColumnsAlwaysShowEntryZero)
{
    const int w = 32, h = 24;
    FireState* state = newFire(w, h);
    std::vector<unsigned char> pixels(w * h * 4);
    srand(99);
    for (int step = 0; step < 200; ++step)
        fireGenerator(step, w, h, pixels.data(), state);
    bool anyHeat = false;
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(pixelAt(pixels, w, 0, y), (Rgba{0, 0, 0, 0}));
        EXPECT_EQ(pixelAt(pixels, w, w - 1, y), (Rgba{0, 0, 0, 0}));
        for (int x = 1; x < w - 1; ++x)
            anyHeat = anyHeat || pixelAt(pixels, w, x, y).a != 0;
    }
    // Without this the test would pass for a fire that never lit at all.
    EXPECT_TRUE(anyHeat);
    releaseFireState(state);
}

namespace {

// One fire step written out plainly: plant, spark, rise and cool, colour, swap.
struct ReferenceFire {
    int w, h;
    std::vector<unsigned char> a, b;
    unsigned char palette[256][4];

    void step(unsigned char* pixels)
    {
        // The order of draws here fixes the order fireGenerator must follow: planting count, then
        // column, hidden row and heat for each planting, then the spark.
        int n = rand() & (w - 1);
        for (int i = 0; i < n; ++i) {
            int x = rand() % w;
            int r = h + rand() % 3;
            a[r * w + x] = rand() & 255;
        }
        int x = rand() % w;
        int r = (h >> 1) + rand() % (h >> 1);
        a[r * w + x] = rand() & 255;
        // Only rows 0 to h - 1 are computed, h + 3 - 4 being the last visible row; each reads two
        // rows below it, so the last one reads down to row h + 1.
        for (int row = 0; row <= h + 3 - 4; ++row) {
            b[row * w] = 0;
            for (int col = 1; col <= w - 2; ++col) {
                // Eight neighbours: left and right on this row and three on each of the two rows
                // below, leaving the cell itself out. Eight cells of 100 give 800 >> 3 = 100,
                // cooled to 99.
                int sum = a[row * w + col - 1] + a[row * w + col + 1] + a[(row + 1) * w + col - 1] +
                          a[(row + 1) * w + col] + a[(row + 1) * w + col + 1] + a[(row + 2) * w + col - 1] +
                          a[(row + 2) * w + col] + a[(row + 2) * w + col + 1];
                int heat = sum >> 3;
                // Cooling by one stops at zero, so a cold cell stays cold; the largest sum, 8 *
                // 255, still gives 255 after the shift, so heat stays within a byte.
                if (heat != 0)
                    heat -= 1;
                b[row * w + col] = heat;
            }
            b[row * w + w - 1] = 0;
        }
        // Only the first w * h cells are shown, so the hidden rows never reach the pixels.
        for (int j = 0; j < w * h; ++j)
            for (int c = 0; c < 4; ++c)
                pixels[j * 4 + c] = palette[b[j]][c];
        // After the swap, a holds the new heat, which the test compares with the state's
        // currentHeat.
        std::swap(a, b);
    }
};

} // namespace

TEST(Fire, StepsMatchAPlainReferenceWithTheSameRandomNumbers)
{
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{64, 64}, Size{37, 20}, Size{1, 2}, Size{2, 2}, Size{3, 5}, Size{256, 8}}) {
        const int w = size.width, h = size.height;
        FireState* state = newFire(w, h);
        ReferenceFire reference{
            w, h, std::vector<unsigned char>(w * (h + 3)), std::vector<unsigned char>(w * (h + 3)), {}};
        std::memcpy(reference.palette, state->palette, sizeof reference.palette);
        std::vector<unsigned char> expected(w * h * 4), actual(w * h * 4);
        for (int step = 0; step < 60; ++step) {
            // The same seed before each side, so both plant and spark at the same cells.
            srand(1000 + step);
            reference.step(expected.data());
            srand(1000 + step);
            fireGenerator(step, w, h, actual.data(), state);
            ASSERT_TRUE(expected == actual) << w << "x" << h << " step " << step;
            // Both buffers are compared, so a generator that shows the right pixels but leaves its
            // new heat in the other buffer still fails.
            ASSERT_EQ(0, std::memcmp(state->currentHeat.data(), reference.a.data(), reference.a.size()));
            ASSERT_EQ(0, std::memcmp(state->nextHeat.data(), reference.b.data(), reference.b.size()));
        }
        releaseFireState(state);
    }
}
