#include "resources/pack_file.h"
#include "resources/pack_texture.h"
#include "resources/resource_manager.h"
#include "support/bmp_fixture.h"
#include "support/fixture_pack.h"
#include "support/gl_window.h"
#include "support/png_writer.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct PackDeleter {
    void operator()(PackFile* pack) const { destroyPack(pack); }
};
using PackPtr = std::unique_ptr<PackFile, PackDeleter>;

PackPtr packOf(const std::vector<PackEntrySource>& entries)
{
    return PackPtr(parsePack(encodePack(entries), nullptr));
}

// Three columns and two rows: an odd width, so rows of 3-byte pixels need padding in memory.
const Bytes kRgbPixels = {
    255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 150, 100, 255, 255, 255,
};

BmpPixel rgbPixelAt(int x, int y)
{
    const unsigned char* p = &kRgbPixels[(static_cast<size_t>(y) * 3 + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
}

Bytes rgbaOf(const Bytes& rgb)
{
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

// Standard error sent to a file from start() to finish(), which gives back what was written.
class StandardErrorCapture {
  public:
    bool start()
    {
        int capture = open(dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (capture < 0)
            return false;
        std::fflush(stderr);
        saved_ = dup(2);
        if (saved_ < 0) {
            close(capture);
            return false;
        }
        dup2(capture, 2);
        close(capture);
        return true;
    }
    std::string finish()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        return readFileText(dir_.file("stderr"));
    }
    ~StandardErrorCapture()
    {
        if (saved_ >= 0)
            finish();
    }

  private:
    TempDir dir_;
    int saved_ = -1;
};

class PackTexture : public testing::Test {
  protected:
    GlTestWindow window{32, 32};
};

} // namespace

TEST_F(PackTexture, SamePictureIsSharedAndDeletedByTheLastRelease)
{
    PackPtr pack = packOf({{"blob", bytesOf("not a picture")}, {"red", solidPngRgba(4, 4, 255, 0, 0)}});
    GLuint first = acquireEntryTexture(*pack, "red");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(acquireEntryTexture(*pack, "red"), first);
    EXPECT_EQ(pack->textures[1], first);
    EXPECT_EQ(pack->textureCounts[1], 2);
    EXPECT_TRUE(glIsTexture(first));

    releaseEntryTexture(*pack, first);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_EQ(pack->textureCounts[1], 1);
    releaseEntryTexture(*pack, first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(pack->textures[1], 0u);
    EXPECT_EQ(pack->textureCounts[1], 0);

    GLuint again = acquireEntryTexture(*pack, "red");
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(glIsTexture(again));
    EXPECT_EQ(pack->textureCounts[1], 1);
    int width = 0, height = 0;
    Bytes pixels = readTexture(again, width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{255, 0, 0, 255}));
}

TEST_F(PackTexture, ModelBlobAskedAsAPictureGivesZeroAndIsCounted)
{
    PackPtr pack = packOf({{"unasked", {}}, {"blob", bytesOf("a model, not a picture")}});
    EXPECT_EQ(acquireEntryTexture(*pack, "blob"), 0u);
    EXPECT_EQ(pack->textures[1], 0u);
    EXPECT_EQ(pack->textureCounts[1], 1);
    EXPECT_EQ(acquireEntryTexture(*pack, "blob"), 0u);
    EXPECT_EQ(pack->textureCounts[1], 2);

    // Releases of 0 give those references back; no count goes below zero.
    for (int i = 0; i < 3; ++i)
        releaseEntryTexture(*pack, 0);
    EXPECT_EQ(pack->textureCounts, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PackTexture, PictureWiderThanATextureCanBeGivesZero)
{
    // GL cannot hold it: refused from its header, before the decoder allocates for it, instead
    // of becoming a texture name without an image.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    const int width = largest + 1;
    PackPtr pack = packOf({
        {"png", encodePngRgb(width, 1, Bytes(static_cast<size_t>(width) * 3, 200))},
        {"bmp", makeBmp(1, width, 24,
                        [](int, int) {
                            return BmpPixel{100, 100, 100};
                        })},
    });
    EXPECT_EQ(acquireEntryTexture(*pack, "png"), 0u);
    EXPECT_EQ(acquireEntryTexture(*pack, "bmp"), 0u);
    EXPECT_EQ(pack->textureCounts, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PackTexture, OnlyPngAndBmpWithinThePixelBudgetAreDecoded)
{
    // Pictures that decode well but are refused from their first bytes: more pixels than the
    // budget (2048 x 2048), a BMP with the old 16-bit header asking for 65535 x 65535, a PNG
    // header asking for 16000 x 16000, and formats the packs do not use (GIF, PNM).
    Bytes oldBmp = {'B', 'M', 0, 0, 0, 0,    0,    0,    0,    0, 26, 0,  0,
                    0,   12,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,  24, 0};
    oldBmp.resize(oldBmp.size() + 4096, 0x80);
    Bytes hugePng = encodePngRgb(1, 1, Bytes{1, 2, 3});
    const unsigned char size16000[] = {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80};
    std::copy(size16000, size16000 + 8, hugePng.begin() + 16);
    const Bytes gif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
                       0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                       0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    const std::string pnm = std::string("P6\n1 1\n255\n") + "\xFF\x00\x00";
    PackPtr pack = packOf({
        {"over", encodePng({2049, 2048, PngColour::Grey, Bytes(size_t(2049) * 2048, 90), {}, {}})},
        {"budget", encodePng({2048, 2048, PngColour::Grey, Bytes(size_t(2048) * 2048, 90), {}, {}})},
        {"oldbmp", oldBmp},
        {"png16000", hugePng},
        {"gif", gif},
        {"pnm", Bytes(pnm.begin(), pnm.end())},
    });
    for (const char* name : {"over", "oldbmp", "png16000", "gif", "pnm"})
        EXPECT_EQ(acquireEntryTexture(*pack, name), 0u) << name;
    GLuint budget = acquireEntryTexture(*pack, "budget");
    EXPECT_NE(budget, 0u);
    releaseEntryTexture(*pack, budget);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PackTexture, BmpHeadersThatFailTheCheckNeverReachTheDecoder)
{
    // SDL_image takes a BMP header on trust: these 44 bytes (a fuzzer's find) used to reach it,
    // and the conversion of what it made to RGBA read through a null pointer. checkBmp refuses
    // them; its own table holds the rest of the cases.
    const Bytes fuzzed = {0x42, 0x4d, 0x3a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x60, 0x40, 0x00,
                          0x0e, 0x04, 0x28, 0x07, 0x00, 0x00, 0x6d, 0x00, 0x28, 0x00, 0x00,
                          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x02, 0x00, 0x00,
                          0x04, 0x00, 0x00, 0x00, 0xf1, 0x04, 0x00, 0x00, 0x00, 0xff, 0x00};
    PackPtr pack = packOf({{"picture", fuzzed}});
    EXPECT_EQ(acquireEntryTexture(*pack, "picture"), 0u);
    EXPECT_EQ(pack->textureCounts[0], 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PackTexture, DamagedPngSaysNothingOnStandardError)
{
    // libpng reports a bad checksum on standard error; the outcome (texture 0) is all there is.
    Bytes damaged = encodePngRgb(3, 2, kRgbPixels);
    damaged[29] ^= 0xFF; // IHDR's CRC
    PackPtr pack = packOf({{"damaged", damaged}});
    StandardErrorCapture capture;
    ASSERT_TRUE(capture.start());
    GLuint texture = acquireEntryTexture(*pack, "damaged");
    std::fprintf(stderr, "after"); // standard error works again once the decode is over
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(capture.finish(), "after");
}

TEST_F(PackTexture, PicturesOfEveryLayoutUploadAsTheirColours)
{
    PngImage grey;
    grey.width = 3;
    grey.height = 2;
    grey.colour = PngColour::Grey;
    grey.pixels = {0, 128, 255, 10, 20, 30};
    Bytes greyRgba;
    for (unsigned char v : grey.pixels)
        greyRgba.insert(greyRgba.end(), {v, v, v, 255});

    PngImage paletted;
    paletted.width = 3;
    paletted.height = 2;
    paletted.colour = PngColour::Paletted;
    paletted.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    paletted.pixels = {0, 1, 2, 3, 2, 1};
    const Bytes palettedRgba = {255, 0,  0,  255, 0, 255, 0,   255, 0, 0,   255, 255,
                                10,  20, 30, 255, 0, 0,   255, 255, 0, 255, 0,   255};

    const Bytes rgba = {255, 0,  0,  255, 0,   255, 0,   128, 0,   0,   255, 0,
                        10,  20, 30, 40,  200, 150, 100, 250, 255, 255, 255, 255};

    struct Case {
        const char* what;
        Bytes picture;
        Bytes expected;
    };
    const Case cases[] = {
        {"RGBA PNG", encodePngRgba(3, 2, rgba), rgba},
        {"RGB PNG", encodePngRgb(3, 2, kRgbPixels), rgbaOf(kRgbPixels)},
        {"paletted PNG", encodePng(paletted), palettedRgba},
        {"grey PNG", encodePng(grey), greyRgba},
        {"24-bit BMP", makeBmp(3, 2, 24, rgbPixelAt), rgbaOf(kRgbPixels)},
        {"32-bit BGRX BMP", makeBmp(3, 2, 32, rgbPixelAt), rgbaOf(kRgbPixels)},
        {"8-bit paletted BMP", makeBmp(3, 2, 8, rgbPixelAt), rgbaOf(kRgbPixels)},
        {"24-bit top-down BMP", makeBmp(3, 2, 24, rgbPixelAt, true), rgbaOf(kRgbPixels)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackPtr pack = packOf({{"picture", c.picture}});
        GLuint texture = acquireEntryTexture(*pack, "picture");
        ASSERT_NE(texture, 0u);
        int width = 0, height = 0;
        Bytes pixels = readTexture(texture, width, height);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(pixels, c.expected);
        releaseEntryTexture(*pack, texture);
        EXPECT_FALSE(glIsTexture(texture));
    }
}

TEST_F(PackTexture, TextureIsLeftBoundWithItsStateAndTheCallersPixelStoreKept)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 17);
    PackPtr pack = packOf({{"p", encodePngRgb(3, 2, kRgbPixels)}});
    GLuint texture = acquireEntryTexture(*pack, "p");
    ASSERT_NE(texture, 0u);

    GLint bound = 0, minFilter = 0, magFilter = 0, envMode = 0, alignment = 0, rowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(envMode, GL_MODULATE);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 17);

    int width = 0, height = 0;
    EXPECT_EQ(readTexture(texture, width, height), rgbaOf(kRgbPixels));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    releaseEntryTexture(*pack, texture);
}

TEST_F(PackTexture, ManagerSharesTexturesAndCountsThePack)
{
    TempDir dir;
    writeFixturePack(dir, "p.pak", {{"red", solidPngRgba(2, 2, 255, 0, 0)}, {"blob", bytesOf("model")}});
    ResourceManager manager;
    setBaseDirectory(manager, dir.path + "/");
    GLuint red = getTexture(manager, "p.pak", "red");
    ASSERT_NE(red, 0u);
    EXPECT_EQ(getTexture(manager, "p.pak", "red"), red);
    EXPECT_EQ(getTexture(manager, "p.pak", "blob"), 0u);
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{3});

    releaseTexture(manager, "p.pak", red);
    releaseTexture(manager, "p.pak", 0);
    EXPECT_TRUE(glIsTexture(red));
    EXPECT_EQ(manager.packCounts, std::vector<int32_t>{1});
    releaseTexture(manager, "p.pak", red);
    EXPECT_FALSE(glIsTexture(red));
    EXPECT_TRUE(manager.packs.empty());
}

// A picture decoded ahead, on a thread of its own, becomes the same texture as one decoded when
// it is first asked for; one that is not a plain PNG is left to that moment. Nothing reaches
// standard error either way, a damaged picture included.
TEST_F(PackTexture, PicturesDecodedAheadBecomeTheSameTextures)
{
    PngImage paletted;
    paletted.width = 2;
    paletted.height = 1;
    paletted.colour = PngColour::Paletted;
    paletted.pixels = {0, 1};
    paletted.palette = {255, 0, 0, 0, 0, 255};
    Bytes damaged = encodePngRgb(3, 2, kRgbPixels);
    damaged[29] ^= 0xFF; // IHDR's CRC
    struct Case {
        const char* name;
        Bytes picture;
    };
    const Case cases[] = {
        {"RGBA PNG", encodePngRgba(3, 2, rgbaOf(kRgbPixels))},
        {"RGB PNG, odd width", encodePngRgb(3, 2, kRgbPixels)},
        {"paletted PNG", encodePng(paletted)},
        {"BMP", makeBmp(3, 2, 24, rgbPixelAt)},
        {"damaged PNG", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackPtr onTheSpot = packOf({{"other", solidPngRgba(1, 1, 1, 2, 3)}, {"picture", c.picture}});
        PackPtr ahead = packOf({{"other", solidPngRgba(1, 1, 1, 2, 3)}, {"picture", c.picture}});
        StandardErrorCapture capture;
        ASSERT_TRUE(capture.start());
        GLuint expected = acquireEntryTexture(*onTheSpot, "picture");
        decodeEntryPictureAhead(*ahead, "picture");
        GLuint texture = acquireEntryTexture(*ahead, "picture");
        EXPECT_EQ(capture.finish(), "");
        EXPECT_EQ(ahead->pendingDecode, nullptr);
        EXPECT_EQ(texture != 0, expected != 0);
        if (expected && texture) {
            int width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
            Bytes pixels = readTexture(texture, width, height);
            EXPECT_EQ(pixels, readTexture(expected, expectedWidth, expectedHeight));
            EXPECT_EQ(width, expectedWidth);
            EXPECT_EQ(height, expectedHeight);
        }
    }
}

// A picture too large for the pack to hold in memory is read from the pack's file by the
// decoding thread itself: it becomes the same texture as one read and decoded when first asked
// for, and a file cut short since the pack was opened gives texture 0 either way.
TEST_F(PackTexture, ALargePictureIsReadFromTheFileByTheDecodingThread)
{
    // Noise does not compress: the PNG is larger than what a pack holds from its first reading.
    const int width = 640, height = 600;
    Bytes noise(static_cast<size_t>(width) * height * 3);
    uint32_t state = 12345;
    for (unsigned char& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    const Bytes picture = encodePngRgb(width, height, noise);
    ASSERT_GT(picture.size(), size_t(1) << 20);
    TempDir dir;
    const std::string path =
        writeFixturePack(dir, "large.pak", {{"small", bytesOf("model")}, {"picture", picture}});

    struct Case {
        const char* name;
        bool cutShort; // the file loses the picture's last bytes once the pack is open
    };
    for (const Case c : {Case{"whole file", false}, Case{"file cut short", true}}) {
        SCOPED_TRACE(c.name);
        PackPtr onTheSpot(loadPack(path, nullptr));
        PackPtr ahead(loadPack(path, nullptr));
        ASSERT_TRUE(onTheSpot && ahead);
        ASSERT_EQ(ahead->held[static_cast<size_t>(findEntry(*ahead, "picture"))], nullptr);
        if (c.cutShort) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(ahead->file.size - 10)), 0);
        }
        decodeEntryPictureAhead(*ahead, "picture");
        ASSERT_NE(ahead->pendingDecode, nullptr);
        GLuint texture = acquireEntryTexture(*ahead, "picture");
        GLuint expected = acquireEntryTexture(*onTheSpot, "picture");
        EXPECT_EQ(ahead->pendingDecode, nullptr);
        if (c.cutShort) {
            EXPECT_EQ(texture, 0u);
            EXPECT_EQ(expected, 0u);
            continue;
        }
        ASSERT_NE(texture, 0u);
        int readWidth = 0, readHeight = 0, expectedWidth = 0, expectedHeight = 0;
        Bytes pixels = readTexture(texture, readWidth, readHeight);
        EXPECT_EQ(pixels, readTexture(expected, expectedWidth, expectedHeight));
        EXPECT_EQ(pixels, rgbaOf(noise));
        EXPECT_EQ(readWidth, width);
        EXPECT_EQ(readHeight, height);
    }
}

// Whatever happens to a pack while its picture is being decoded ahead, every texture comes out
// right: another entry asked for first (the decode ahead is waited for and let go), the picture
// asked for twice, a second decode ahead (ignored), and a pack closed before anything is asked.
TEST_F(PackTexture, APackWithADecodeAheadStaysWhole)
{
    const Bytes red = solidPngRgba(2, 2, 255, 0, 0), blue = solidPngRgba(3, 1, 0, 0, 255);
    {
        PackPtr pack = packOf({{"red", red}, {"blue", blue}});
        decodeEntryPictureAhead(*pack, "red");
        decodeEntryPictureAhead(*pack, "blue"); // one at a time: nothing more
        GLuint blueTexture = acquireEntryTexture(*pack, "blue");
        EXPECT_EQ(pack->pendingDecode, nullptr);
        GLuint redTexture = acquireEntryTexture(*pack, "red");
        EXPECT_EQ(acquireEntryTexture(*pack, "red"), redTexture);
        int width = 0, height = 0;
        Bytes pixels = readTexture(redTexture, width, height);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(pixels, Bytes({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
        pixels = readTexture(blueTexture, width, height);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(pixels, Bytes({0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
    }
    {
        PackPtr pack = packOf({{"red", red}});
        decodeEntryPictureAhead(*pack, "red");
        decodeEntryPictureAhead(*pack, "absent");
        EXPECT_NE(pack->pendingDecode, nullptr);
    } // closed with the decode pending: waited for and freed
}
