// The preview pane's paint logic with a recording paint call: which pixels are painted, in
// which colour, and that nothing lands outside the pane whatever the picture file holds.
#include "shell/preview.h"

#include "resources/byte_writer.h"
#include "support/bmp_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kUnpainted = 0xFF000000; // no paint call reached this pixel

struct PaintRecord {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // kUnpainted, or the colour of the last call
    int calls = 0;
    int outside = 0;  // calls outside the pane
    int repeated = 0; // calls on a pixel already painted
};

void recordPixel(void* target, int x, int y, uint32_t colour)
{
    PaintRecord& record = *static_cast<PaintRecord*>(target);
    ++record.calls;
    if (x < 0 || y < 0 || x >= record.width || y >= record.height) {
        ++record.outside;
        return;
    }
    uint32_t& pixel = record.pixels[static_cast<size_t>(y * record.width + x)];
    if (pixel != kUnpainted)
        ++record.repeated;
    pixel = colour;
}

PaintRecord newRecord(int width, int height)
{
    PaintRecord record;
    record.width = width;
    record.height = height;
    record.pixels.assign(static_cast<size_t>(width * height), kUnpainted);
    return record;
}

// Paints through the file path and through the bytes in memory; both must agree.
PaintRecord paintBoth(int width, int height, const std::vector<unsigned char>& bytes)
{
    TempDir dir;
    writeFileBytes(dir.file("preview.ppk"), bytes);
    PaintRecord fromFile = newRecord(width, height);
    paintPreviewPane(width, height, dir.file("preview.ppk"), recordPixel, &fromFile);
    PaintRecord fromBytes = newRecord(width, height);
    paintPreviewPaneFromBytes(width, height, bytes.data(), bytes.size(), recordPixel, &fromBytes);
    EXPECT_EQ(fromFile.pixels, fromBytes.pixels);
    return fromFile;
}

BmpPixel fourColours(int x, int y)
{
    BmpPixel pixel;
    pixel.red = (x / 8) % 2 ? 200 : 10;
    pixel.green = (y / 4) % 2 ? 150 : 20;
    pixel.blue = static_cast<uint8_t>(x < 50 ? 30 : 240);
    return pixel;
}

void expectBlackPane(const PaintRecord& record)
{
    EXPECT_EQ(record.outside, 0);
    EXPECT_EQ(record.repeated, 0);
    EXPECT_EQ(record.calls, record.width * record.height);
    for (uint32_t pixel : record.pixels)
        ASSERT_EQ(pixel, 0u);
}

} // namespace

TEST(PreviewPaint, PicturePaintedFromTopLeftAndClippedToPane)
{
    struct Case {
        const char* what;
        int paneHeight;
        int pictureWidth;
        int pictureHeight;
        int bits;
        bool topDown;
        BmpPixel (*pixelAt)(int, int);
    };
    const Case cases[] = {
        {"same size, 24-bit", 112, 152, 112, 24, false, patternPixel},
        {"100 rows high leaves the last 12 rows", 112, 152, 100, 24, false, patternPixel},
        {"wider and taller than the pane", 112, 200, 130, 24, false, patternPixel},
        {"narrower than the pane", 112, 60, 112, 24, false, patternPixel},
        {"rows stored top-down", 112, 152, 112, 24, true, patternPixel},
        {"32-bit", 112, 152, 112, 32, false, patternPixel},
        {"8-bit paletted", 112, 152, 112, 8, false, fourColours},
        {"taller pane than usual", 300, 152, 200, 24, false, patternPixel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintRecord record =
            paintBoth(kPreviewPictureWidth, c.paneHeight,
                      makeBmp(c.pictureWidth, c.pictureHeight, c.bits, c.pixelAt, c.topDown));
        EXPECT_EQ(record.outside, 0);
        EXPECT_EQ(record.repeated, 0);
        int mismatches = 0;
        for (int y = 0; y < c.paneHeight; ++y) {
            for (int x = 0; x < kPreviewPictureWidth; ++x) {
                bool covered = x < c.pictureWidth && y < c.pictureHeight;
                uint32_t expected = covered ? colourRef(c.pixelAt(x, y)) : kUnpainted;
                if (record.pixels[static_cast<size_t>(y * kPreviewPictureWidth + x)] != expected &&
                    mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                                  << record.pixels[static_cast<size_t>(y * kPreviewPictureWidth + x)]
                                  << ", expected " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// A pane of another width (the Screen Saver settings at 125 % scaling and more) shows the
// picture scaled by width / 152 on both axes from the top-left, clipped to the pane: the
// four-quadrant picture keeps its quadrants' colours, mixes only along their borders, and
// covers exactly the scaled size.
BmpPixel quadrant(int x, int y)
{
    BmpPixel pixel;
    pixel.red = x < 76 ? 240 : 20;
    pixel.green = y < 56 ? 200 : 40;
    pixel.blue = x < 76 ? 10 : 160;
    return pixel;
}

TEST(PreviewPaint, OtherWidthsScaleThePictureToThePane)
{
    std::vector<unsigned char> picture = makeBmp(152, 112, 24, quadrant);
    struct Case {
        int width, height;
        int coveredWidth, coveredHeight; // the scaled picture, clipped to the pane
    };
    const Case cases[] = {
        {190, 140, 190, 140}, // 125 %
        {228, 168, 228, 168}, // 150 %
        {304, 224, 304, 224}, // 200 %
        {76, 56, 76, 56},     // half
        {200, 100, 200, 100}, // wider than the picture's shape: the bottom is cut
        {300, 400, 300, 221}, // taller: the pane's bottom is left alone
        {153, 112, 153, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PaintRecord record = paintBoth(c.width, c.height, picture);
        EXPECT_EQ(record.outside, 0);
        EXPECT_EQ(record.repeated, 0);
        EXPECT_EQ(record.calls, c.coveredWidth * c.coveredHeight);
        double scale = c.width / 152.0;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                uint32_t pixel = record.pixels[static_cast<size_t>(y * c.width + x)];
                if (x >= c.coveredWidth || y >= c.coveredHeight) {
                    wrong += pixel != kUnpainted;
                    continue;
                }
                // Within a pixel and a half of a border the colour is a mix of the two sides.
                bool nearBorder =
                    std::abs((x + 0.5) - 76 * scale) < 1.5 || std::abs((y + 0.5) - 56 * scale) < 1.5;
                BmpPixel p =
                    quadrant(static_cast<int>((x + 0.5) / scale), static_cast<int>((y + 0.5) / scale));
                uint32_t expected = uint32_t(p.red) | uint32_t(p.green) << 8 | uint32_t(p.blue) << 16;
                if (nearBorder) {
                    int red = pixel & 0xFF, green = (pixel >> 8) & 0xFF, blue = (pixel >> 16) & 0xFF;
                    wrong += red < 20 || red > 240 || green < 40 || green > 200 || blue < 10 || blue > 160 ||
                             pixel >> 24 != 0;
                } else {
                    wrong += pixel != expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PreviewPaint, MissingOrDamagedPicturePaintsBlack)
{
    TempDir dir;
    PaintRecord missing = newRecord(kPreviewPictureWidth, 112);
    paintPreviewPane(kPreviewPictureWidth, 112, dir.file("no-such.ppk"), recordPixel, &missing);
    expectBlackPane(missing);
    // A FIFO with no writer or an endless device in the picture's place: painted black at once.
    ASSERT_EQ(mkfifo(dir.file("fifo.ppk").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.file("zero.ppk").c_str()), 0);
    for (const char* name : {"fifo.ppk", "zero.ppk"}) {
        SCOPED_TRACE(name);
        PaintRecord notAFile = newRecord(kPreviewPictureWidth, 112);
        paintPreviewPane(kPreviewPictureWidth, 112, dir.file(name), recordPixel, &notAFile);
        expectBlackPane(notAFile);
    }

    // An empty file never reaches a reader; a header that checkBmp refuses (the one check the
    // pack textures use too, with its whole table of cases) never reaches SDL's.
    std::vector<unsigned char> huge = makeBmp(152, 112, 24, patternPixel);
    storeU32(&huge[18], 30000);
    storeU32(&huge[22], 30000);
    const std::vector<unsigned char> cases[] = {{}, huge};
    for (const std::vector<unsigned char>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        expectBlackPane(paintBoth(kPreviewPictureWidth, 112, bytes));
    }
}
