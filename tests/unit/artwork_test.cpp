// The generated content: every entry the saver loads is in its pack, every model reads whole,
// its pictures decode to RGBA with power-of-two sizes, the placements that the scene relies on
// hold, the preview is the BMP the preview pane paints, and the generator repeats itself
// byte for byte.
#include "dyntex/dynamic_texture.h"
#include "resources/byte_cursor.h"
#include "resources/pack_file.h"
#include "support/content_fixture.h"
#include "support/e2e_support.h"
#include "support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PackDeleter {
    void operator()(PackFile* pack) const { destroyPack(pack); }
};
using PackPtr = std::unique_ptr<PackFile, PackDeleter>;

const char* const kPackNames[] = {"main.pak", "clock.pak", "calendar.pak", "utils.pak", "debug.pak"};
const char* const kAllFiles[] = {"main.pak",  "clock.pak", "calendar.pak",
                                 "utils.pak", "debug.pak", "preview.ppk"};

std::string installed(const std::string& file)
{
    return std::string(SYLVARA_INSTALL_TREE) + "/" + file;
}

PackPtr openPack(const std::string& path)
{
    std::string problem;
    PackPtr pack(loadPack(path, &problem));
    EXPECT_TRUE(pack) << path << ": " << problem;
    return pack;
}

enum class Kind { Opaque, AlphaTest, Transparent };

// How the saver draws each model entry it loads: the backgrounds and the debug model opaque, the
// leaves cut out by their alpha, the clock, calendar and read-out blended.
Kind kindOf(const std::string& pack, const std::string& model)
{
    if (pack == "main.pak")
        return model.compare(0, 4, "list") == 0 ? Kind::AlphaTest : Kind::Opaque;
    return pack == "debug.pak" ? Kind::Opaque : Kind::Transparent;
}

// The extent of positions along x, y and z.
struct Box {
    double min[3] = {1e300, 1e300, 1e300};
    double max[3] = {-1e300, -1e300, -1e300};
};

struct Part {
    std::string texture;
    bool alphaTest = false;
    bool transparent = false;
    int32_t triangles = 0;
    Box box;
    bool finite = true;
    bool texCoordsInRange = true;
    double stMin[2] = {1e300, 1e300}; // the texture window the part shows
    double stMax[2] = {-1e300, -1e300};
};

// Walks a model entry field by field; false when it is short, long or inconsistent.
bool readModelParts(EntryBytes entry, std::vector<Part>& parts, std::string& problem)
{
    ByteCursor c = makeCursor(entry.data, entry.size);
    uint8_t prefix = 0;
    readU8(c, prefix);
    if (prefix == 0xFF)
        skip(c, 4);
    int32_t count = 0;
    if (!readI32(c, count) || count < 1 || count > 16) {
        problem = "bad part count";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        Part part;
        int32_t nameLength = 0;
        if (!readI32(c, nameLength) || nameLength < 2 || size_t(nameLength) > bytesLeft(c)) {
            problem = "bad texture name length";
            return false;
        }
        const char* name = reinterpret_cast<const char*>(c.data + c.pos);
        size_t terminator = std::find(name, name + nameLength, '\0') - name;
        if (terminator == size_t(nameLength)) {
            problem = "texture name without terminator";
            return false;
        }
        part.texture.assign(name, terminator);
        skip(c, size_t(nameLength) + 80);
        uint8_t flags[4] = {0, 0, 0, 0};
        readBytes(c, flags, 4);
        part.alphaTest = flags[0] != 0;
        part.transparent = flags[1] != 0;
        skip(c, 56);
        uint8_t reserved = 0;
        if (!readI32(c, part.triangles) || !readU8(c, reserved) || part.triangles < 1 ||
            size_t(part.triangles) * 192 > bytesLeft(c)) {
            problem = "bad triangle count";
            return false;
        }
        for (int32_t v = 0; v < part.triangles * 3; ++v) {
            for (int k = 0; k < 3; ++k) {
                double value = 0.0;
                readF64(c, value);
                part.finite = part.finite && std::isfinite(value);
                part.box.min[k] = std::min(part.box.min[k], value);
                part.box.max[k] = std::max(part.box.max[k], value);
            }
        }
        for (int32_t v = 0; v < part.triangles * 3; ++v) {
            double n[3] = {0, 0, 0};
            for (double& x : n)
                readF64(c, x);
            double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            part.finite = part.finite && std::fabs(length - 1.0) < 1e-6;
        }
        for (int32_t v = 0; v < part.triangles * 3 * 2; ++v) {
            double st = 0.0;
            readF64(c, st);
            part.texCoordsInRange = part.texCoordsInRange && st >= 0.0 && st <= 1.0;
            part.stMin[v % 2] = std::min(part.stMin[v % 2], st);
            part.stMax[v % 2] = std::max(part.stMax[v % 2], st);
        }
        parts.push_back(part);
    }
    if (c.failed || bytesLeft(c) != 0) {
        problem = c.failed ? "model runs past its entry" : "bytes left after the last part";
        return false;
    }
    return true;
}

bool isPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The picture decodes (as the saver decodes it) to 32-bit pixels in red, green, blue, alpha
// byte order with power-of-two sides; the PNG itself carries 8-bit RGBA.
void expectRgbaPicture(EntryBytes entry, const std::string& what)
{
    ASSERT_NE(entry.data, nullptr) << what << ": picture missing";
    ASSERT_GT(entry.size, 26u) << what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.data) + 1, 3), "PNG") << what;
    EXPECT_EQ(entry.data[24], 8) << what << ": bits per channel";
    EXPECT_EQ(entry.data[25], 6) << what << ": colour type (6 is RGBA)";
    SDL_RWops* stream = SDL_RWFromConstMem(entry.data, int(entry.size));
    SDL_Surface* surface = IMG_Load_RW(stream, 1);
    ASSERT_NE(surface, nullptr) << what << ": " << IMG_GetError();
    EXPECT_EQ(surface->format->BytesPerPixel, 4) << what;
    const unsigned char* first = reinterpret_cast<const unsigned char*>(&surface->format->Rmask);
    EXPECT_EQ(first[0], 0xFF) << what << ": red is not the first byte";
    EXPECT_EQ(surface->format->Amask != 0, true) << what;
    EXPECT_TRUE(isPowerOfTwo(surface->w) && isPowerOfTwo(surface->h))
        << what << ": " << surface->w << "x" << surface->h;
    SDL_FreeSurface(surface);
}

// The texels of a picture that are not clear: left and top inclusive, right and bottom
// exclusive; the sides of the picture in width and height. An empty box when all is clear.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width = 0, height = 0;
};

InkBox inkOf(EntryBytes picture)
{
    InkBox ink;
    SDL_Surface* surface = IMG_Load_RW(SDL_RWFromConstMem(picture.data, int(picture.size)), 1);
    if (!surface)
        return ink;
    ink.width = surface->w;
    ink.height = surface->h;
    ink.left = surface->w;
    ink.top = surface->h;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x)
            if (row[4 * x + 3] != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return ink;
}

Box modelBox(PackFile& pack, const std::string& name)
{
    Box box;
    std::vector<Part> parts;
    std::string problem;
    if (!readModelParts(findEntryBytes(pack, name), parts, problem))
        return box;
    for (const Part& part : parts)
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], part.box.min[k]);
            box.max[k] = std::max(box.max[k], part.box.max[k]);
        }
    return box;
}

int runGenerator(const std::string& outputDir)
{
    return runProgram(std::string(SYLVARA_BUILD_DIR) + "/tools/artwork/sylvara_artwork", {outputDir},
                      environmentWith({}), "", 120000)
        .status;
}

} // namespace

TEST(Artwork, EveryLoadedModelReadsWholeWithItsPicturesAndMaterial)
{
    for (const auto& packEntries : content_fixture::sceneEntries()) {
        PackPtr pack = openPack(installed(packEntries.first));
        ASSERT_TRUE(pack);
        for (const std::string& name : packEntries.second) {
            const Kind kind = kindOf(packEntries.first, name);
            std::string what = packEntries.first + " " + name;
            EntryBytes entry = findEntryBytes(*pack, name);
            ASSERT_NE(entry.data, nullptr) << what << ": entry missing";
            std::vector<Part> parts;
            std::string problem;
            ASSERT_TRUE(readModelParts(entry, parts, problem)) << what << ": " << problem;
            for (const Part& part : parts) {
                EXPECT_TRUE(part.finite) << what << ": non-finite position or non-unit normal";
                EXPECT_TRUE(part.texCoordsInRange) << what;
                EXPECT_EQ(part.alphaTest, kind == Kind::AlphaTest) << what;
                EXPECT_EQ(part.transparent, kind == Kind::Transparent) << what;
                if (part.texture.size() > 1 && part.texture[1] == '#')
                    EXPECT_TRUE(parseDynamicTextureName(part.texture).valid) << what << ": " << part.texture;
                else
                    expectRgbaPicture(findEntryBytes(*pack, part.texture), what + " -> " + part.texture);
            }
        }
    }
}

// Today's highlight shows a live procedural texture from the real program.
TEST(Artwork, HighlightLayersAGlowPictureWithALiveFire)
{
    PackPtr pack = openPack(installed("calendar.pak"));
    ASSERT_TRUE(pack);
    std::vector<Part> parts;
    std::string problem;
    ASSERT_TRUE(readModelParts(findEntryBytes(*pack, "sel"), parts, problem)) << problem;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].texture.find('#'), std::string::npos);
    DynamicTextureSpec fire = parseDynamicTextureName(parts[1].texture);
    EXPECT_TRUE(fire.valid && !fire.plasma) << parts[1].texture;
}

// The blended quads are cut down to the ink of their pictures, which spares the fill of their clear
// borders: the cut never reaches into the ink nor closer to it than three texels (so that no
// pixel with any colour loses a sample under multisampling), and the picture keeps the place
// and scale it had on the whole sheet.
TEST(Artwork, OverlayQuadsLeaveOutOnlyTheClearBorderOfTheirPictures)
{
    const double margin = 3.0;
    for (const auto& packEntries : content_fixture::sceneEntries()) {
        PackPtr pack = openPack(installed(packEntries.first));
        ASSERT_TRUE(pack);
        for (const std::string& name : packEntries.second) {
            if (kindOf(packEntries.first, name) != Kind::Transparent)
                continue;
            std::vector<Part> parts;
            std::string problem;
            ASSERT_TRUE(readModelParts(findEntryBytes(*pack, name), parts, problem))
                << name << ": " << problem;
            for (const Part& part : parts) {
                if (part.texture.size() > 1 && part.texture[1] == '#')
                    continue; // a live texture has no clear border to know of
                std::string what = packEntries.first + " " + name;
                InkBox ink = inkOf(findEntryBytes(*pack, part.texture));
                ASSERT_GT(ink.width, 0) << what;
                if (ink.right <= ink.left)
                    continue;
                EXPECT_LE(part.stMin[0] * ink.width, std::max(0.0, ink.left - margin)) << what;
                EXPECT_GE(part.stMax[0] * ink.width, std::min(double(ink.width), ink.right + margin)) << what;
                EXPECT_LE(part.stMin[1] * ink.height, std::max(0.0, ink.top - margin)) << what;
                EXPECT_GE(part.stMax[1] * ink.height, std::min(double(ink.height), ink.bottom + margin))
                    << what;
            }
        }
    }

    // Sheets whose whole extent is known: the quad, carried out to texture 0 and 1, reaches it.
    struct Sheet {
        const char* pack;
        const char* model;
        double x0, y0, x1, y1;
        double mostKept; // of the sheet's area
    };
    const Sheet sheets[] = {
        {"calendar.pak", "null", -4.0, -4.0, 4.0, 4.0, 0.4}, // an empty cell: a faint dot
        {"calendar.pak", "1", -4.0, -4.0, 4.0, 4.0, 0.6},
        {"calendar.pak", "m5", -28.0, -3.8, 28.0, 4.2, 1.0},
        {"clock.pak", "0", -2.2, -1.0, 2.2, 7.0, 1.0},
        {"clock.pak", "am", -2.4, -1.0, 2.4, 3.8, 0.9},
        {"utils.pak", "fps", -5.0, -1.6, 0.0, 1.6, 0.9},
    };
    for (const Sheet& sheet : sheets) {
        PackPtr pack = openPack(installed(sheet.pack));
        ASSERT_TRUE(pack);
        std::vector<Part> parts;
        std::string problem;
        ASSERT_TRUE(readModelParts(findEntryBytes(*pack, sheet.model), parts, problem)) << sheet.model;
        ASSERT_EQ(parts.size(), 1u) << sheet.model;
        const Part& p = parts[0];
        double unitsPerS = (p.box.max[0] - p.box.min[0]) / (p.stMax[0] - p.stMin[0]);
        double unitsPerT = (p.box.max[1] - p.box.min[1]) / (p.stMax[1] - p.stMin[1]);
        EXPECT_NEAR(p.box.min[0] - p.stMin[0] * unitsPerS, sheet.x0, 1e-9) << sheet.model;
        EXPECT_NEAR(p.box.min[0] + (1.0 - p.stMin[0]) * unitsPerS, sheet.x1, 1e-9) << sheet.model;
        EXPECT_NEAR(p.box.max[1] + p.stMin[1] * unitsPerT, sheet.y1, 1e-9) << sheet.model; // t = 0 at the top
        EXPECT_NEAR(p.box.max[1] - (1.0 - p.stMin[1]) * unitsPerT, sheet.y0, 1e-9) << sheet.model;
        double kept = (p.stMax[0] - p.stMin[0]) * (p.stMax[1] - p.stMin[1]);
        EXPECT_LE(kept, sheet.mostKept) << sheet.model;
    }
}

// Placements the scene depends on: the background covers the view from 5:4 to 21:9 at depth 200
// under its scale of 2.15; a leaf stays within 7 units of its origin after its scale of 0.5; the
// digital face stays inside the view (its origin is 1 unit above the bottom edge at depth 70, 10
// units in from the right, or 15.186 with the am/pm sign).
TEST(Artwork, ModelsKeepTheirPlaceInTheView)
{
    PackPtr main = openPack(installed("main.pak"));
    PackPtr clock = openPack(installed("clock.pak"));
    ASSERT_TRUE(main && clock);
    const double tanHalf = std::tan(22.5 * 3.14159265358979323846 / 180.0);
    const double needY = 200.0 * tanHalf / 2.15, needX = needY * 21.0 / 9.0;
    for (const char* name : {"fon1", "fon2", "fon3"}) {
        Box box = modelBox(*main, name);
        EXPECT_LE(box.min[0], -needX) << name;
        EXPECT_GE(box.max[0], needX) << name;
        EXPECT_LE(box.min[1], -needY) << name;
        EXPECT_GE(box.max[1], needY) << name;
    }
    for (int shape = 1; shape <= 3; ++shape)
        for (int colouring = 1; colouring <= 3; ++colouring) {
            std::string name = "list" + std::to_string(shape) + std::to_string(colouring);
            Box box = modelBox(*main, name);
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(std::max(-box.min[k], box.max[k]) * 0.5, 7.0) << name;
            EXPECT_GT(box.max[2] - box.min[2], 0.5) << name << ": the blade should be curved";
        }
    struct Face {
        const char* backing;
        double rightEdge;
    };
    for (Face face : {Face{"podlozka", 10.0}, Face{"podlozka_am", 15.186}}) {
        Box box = modelBox(*clock, face.backing);
        EXPECT_GE(box.min[1], -1.5) << face.backing; // the picture's clear margin may pass the edge
        EXPECT_LT(box.max[0], face.rightEdge) << face.backing;
        EXPECT_LT(box.min[0], -6.483 - 1.5) << face.backing;
    }
}

TEST(Artwork, PreviewIsA24BitBmpOf152By112)
{
    std::vector<unsigned char> bytes = readFileBytes(installed("preview.ppk"));
    ASSERT_EQ(bytes.size(), 54u + 112u * 456u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(surface->w, 152);
    EXPECT_EQ(surface->h, 112);
    EXPECT_EQ(surface->format->BitsPerPixel, 24);
    SDL_FreeSurface(surface);
}

TEST(Artwork, TwoRunsWriteTheSameBytesWithinTheSizeBudget)
{
    TempDir first, second;
    ASSERT_EQ(runGenerator(first.path), 0);
    ASSERT_EQ(runGenerator(second.path), 0);
    size_t total = 0;
    for (const char* file : kAllFiles) {
        std::vector<unsigned char> a = readFileBytes(first.file(file));
        std::vector<unsigned char> b = readFileBytes(second.file(file));
        ASSERT_FALSE(a.empty()) << file;
        EXPECT_TRUE(a == b) << file << " differs between runs";
        total += a.size();
    }
    EXPECT_LE(total, 12u * 1024u * 1024u);
    for (const char* pack : kPackNames)
        EXPECT_TRUE(openPack(first.file(pack))) << pack;
}

namespace {

struct IconImage {
    int size = 0; // pixels, both ways
    std::vector<unsigned char> alpha;
    bool maskMatchesAlpha = true; // DIB images: the AND mask is set exactly where alpha is 0
    std::string problem;
};

// One image of the icon file, read as Windows reads it: a 32-bit DIB of twice the height with
// its AND mask, or a PNG.
IconImage readIconImage(const unsigned char* data, size_t size, int expectedSize)
{
    IconImage image;
    image.size = expectedSize;
    const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(pngSignature, pngSignature + 8, data)) {
        SDL_Surface* png = IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
        if (!png || png->w != expectedSize || png->h != expectedSize || png->format->BytesPerPixel != 4) {
            image.problem = "PNG image does not decode to " + std::to_string(expectedSize) + " RGBA";
            if (png)
                SDL_FreeSurface(png);
            return image;
        }
        for (int y = 0; y < png->h; ++y)
            for (int x = 0; x < png->w; ++x) {
                Uint32 pixel = *reinterpret_cast<Uint32*>(static_cast<unsigned char*>(png->pixels) +
                                                          y * png->pitch + x * 4);
                image.alpha.push_back(
                    static_cast<unsigned char>((pixel & png->format->Amask) >> png->format->Ashift));
            }
        SDL_FreeSurface(png);
        return image;
    }
    ByteCursor c = makeCursor(data, size);
    uint32_t headerSize = 0, planesAndBits = 0, compression = 0;
    int32_t width = 0, height = 0;
    readU32(c, headerSize);
    readI32(c, width);
    readI32(c, height);
    readU32(c, planesAndBits);
    readU32(c, compression);
    if (c.failed || headerSize != 40 || width != expectedSize || height != 2 * expectedSize ||
        planesAndBits != (1u | 32u << 16) || compression != 0) {
        image.problem = "not a 32-bit DIB of " + std::to_string(expectedSize) + " pixels";
        return image;
    }
    const size_t pixelBytes = size_t(expectedSize) * size_t(expectedSize) * 4;
    const size_t maskRow = size_t((expectedSize + 31) / 32 * 4);
    if (size != 40 + pixelBytes + maskRow * size_t(expectedSize)) {
        image.problem = "DIB of " + std::to_string(size) + " bytes";
        return image;
    }
    image.alpha.assign(size_t(expectedSize) * size_t(expectedSize), 0);
    for (int row = 0; row < expectedSize; ++row) { // bottom-up
        int y = expectedSize - 1 - row;
        for (int x = 0; x < expectedSize; ++x) {
            unsigned char a = data[40 + (size_t(row) * size_t(expectedSize) + size_t(x)) * 4 + 3];
            image.alpha[size_t(y) * size_t(expectedSize) + size_t(x)] = a;
            bool maskSet =
                (data[40 + pixelBytes + size_t(row) * maskRow + size_t(x / 8)] & (0x80 >> (x % 8))) != 0;
            if (maskSet != (a == 0))
                image.maskMatchesAlpha = false;
        }
    }
    return image;
}

} // namespace

// The Windows programs' icon: the .ico directory lists every size from 16 to 256 pixels at 32
// bits, each entry where the directory says; the small sizes are DIBs with a mask that agrees
// with their alpha, 256 is a PNG; every size shows a leaf (a solid middle, clear corners); two
// runs write the same bytes.
TEST(Artwork, TheIconHoldsALeafAtEverySize)
{
    TempDir dir;
    const std::string tool = std::string(SYLVARA_BUILD_DIR) + "/tools/artwork/sylvara_artwork";
    ASSERT_EQ(runProgram(tool, {"--icon", dir.file("a.ico")}, environmentWith({}), "", 120000).status, 0);
    ASSERT_EQ(runProgram(tool, {"--icon", dir.file("b.ico")}, environmentWith({}), "", 120000).status, 0);
    std::vector<unsigned char> icon = readFileBytes(dir.file("a.ico"));
    EXPECT_EQ(icon, readFileBytes(dir.file("b.ico")));
    ASSERT_GE(icon.size(), 6u);
    EXPECT_EQ(littleU16(&icon[0]), 0);
    EXPECT_EQ(littleU16(&icon[2]), 1); // an icon
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
    const size_t count = littleU16(&icon[4]);
    ASSERT_EQ(count, std::size(sizes));
    ASSERT_GE(icon.size(), 6 + 16 * count);
    size_t expectedOffset = 6 + 16 * count;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = &icon[6 + 16 * i];
        const int size = sizes[i];
        SCOPED_TRACE(std::to_string(size) + " pixels");
        EXPECT_EQ(entry[0] == 0 ? 256 : entry[0], size);
        EXPECT_EQ(entry[1] == 0 ? 256 : entry[1], size);
        EXPECT_EQ(littleU16(entry + 6), 32);
        const size_t bytes = littleU32(entry + 8);
        const size_t offset = littleU32(entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(offset + bytes, icon.size());
        expectedOffset = offset + bytes;
        IconImage image = readIconImage(&icon[offset], bytes, size);
        ASSERT_TRUE(image.problem.empty()) << image.problem;
        EXPECT_TRUE(image.maskMatchesAlpha);
        EXPECT_EQ(size > 64, icon[offset] == 0x89) << "PNG only for the large size";
        auto alphaAt = [&](int x, int y) { return image.alpha[size_t(y) * size_t(size) + size_t(x)]; };
        EXPECT_EQ(alphaAt(0, 0), 0);
        EXPECT_EQ(alphaAt(size - 1, 0), 0);
        EXPECT_EQ(alphaAt(0, size - 1), 0);
        int opaque = 0;
        for (unsigned char a : image.alpha)
            opaque += a == 255;
        EXPECT_GT(opaque, size * size / 8) << "too little of the leaf";
        EXPECT_LT(opaque, size * size * 7 / 10) << "a square, not a leaf";
        EXPECT_EQ(alphaAt(size / 2, size / 2), 255);
    }
    EXPECT_EQ(expectedOffset, icon.size());
}
