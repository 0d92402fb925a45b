// The content generator: sylvara_artwork OUTPUT_DIR [--pictures DIR]
// Writes main.pak, clock.pak, calendar.pak, utils.pak, debug.pak and preview.ppk into
// OUTPUT_DIR. With --pictures it also writes every picture as a PNG file into DIR, to look at.
// sylvara_artwork --icon FILE writes the Windows programs' icon (.ico) alone.
// The output depends on nothing but this program: two runs give the same bytes.
#include "artwork.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ModelMaterial overlayMaterial()
{
    ModelMaterial material;
    material.transparent = true;
    return material;
}

ModelMaterial opaqueMaterial()
{
    return ModelMaterial();
}

void addEntry(std::vector<PackEntrySource>& pack, const std::string& name, std::vector<unsigned char> bytes)
{
    PackEntrySource entry;
    entry.name = name;
    entry.bytes = std::move(bytes);
    pack.push_back(std::move(entry));
}

// Texels of margin around the ink. Multisampling shades a pixel once, at its centre, so a pixel
// that the cut quad covers only in part still takes the colour its centre has in the whole quad.
// That colour is clear unless the centre lies within a texel of the ink (bilinear filtering),
// and then three texels of the cut quad lie around it: more than the reach of the pixel's samples
// (under 0.4 pixels) wherever a pixel spans fewer than seven texels, which is every size the
// overlay is shown at but the smallest previews. There one sample at the faintest edge may differ.
const int kInkMargin = 4;

// Texels of a picture: left and top inclusive, right and bottom exclusive.
struct TexelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The texels that are not clear, grown by the margin; the whole picture when all is clear.
static TexelBox inkWindow(cairo_surface_t* picture)
{
    const Pixels pixels = pixelsOf(picture);
    TexelBox ink{pixels.width, pixels.height, 0, 0};
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (alphaAt(pixels, x, y) != 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    if (ink.left >= ink.right) // nothing but clear texels: keep the whole picture
        return TexelBox{0, 0, pixels.width, pixels.height};
    return TexelBox{std::max(0, ink.left - kInkMargin), std::max(0, ink.top - kInkMargin),
                    std::min(pixels.width, ink.right + kInkMargin),
                    std::min(pixels.height, ink.bottom + kInkMargin)};
}

// A blended or alpha-tested quad draws nothing where its picture is clear: cut to the ink, it puts
// the same pixels on the screen and spares the fill of the clear border (more than half of a day
// number's quad, nearly all of an empty cell's). An opaque quad is kept whole.
ModelPartSource makePictureQuad(const std::string& textureName, cairo_surface_t* picture, double x0,
                                double y0, double x1, double y1, const ModelMaterial& material)
{
    if (!material.transparent && !material.alphaTest)
        return makeQuadPart(textureName, x0, y0, x1, y1, material);
    const double width = cairo_image_surface_get_width(picture);
    const double height = cairo_image_surface_get_height(picture);
    const TexelBox box = inkWindow(picture);
    TextureWindow window;
    window.s0 = box.left / width;
    window.s1 = box.right / width;
    window.t0 = box.top / height;
    window.t1 = box.bottom / height;
    // Row 0 of the picture is the quad's top edge, at y1.
    return makeQuadPart(textureName, x0 + (x1 - x0) * window.s0, y1 - (y1 - y0) * window.t1,
                        x0 + (x1 - x0) * window.s1, y1 - (y1 - y0) * window.t0, material, window);
}

void addQuadPicture(std::vector<PackEntrySource>& pack, const std::string& name, cairo_surface_t* picture,
                    double x0, double y0, double x1, double y1, const ModelMaterial& material)
{
    addEntry(pack, name + ".png", encodePng(picture));
    addEntry(pack, name, encodeModel({makePictureQuad(name + ".png", picture, x0, y0, x1, y1, material)}));
}

static bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

static bool endsWith(const std::string& s, const char* suffix)
{
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--icon") == 0) {
        std::vector<unsigned char> icon = buildIcon();
        if (icon.empty() || !writeFile(argv[2], icon)) {
            std::fprintf(stderr, "sylvara_artwork: cannot write the icon %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--pictures") == 0)) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [--pictures DIR]\n       %s --icon FILE\n", argv[0],
                     argv[0]);
        return 2;
    }
    std::string out = argv[1];
    std::string pictures = argc == 4 ? argv[3] : "";
    struct Pack {
        const char* fileName;
        std::vector<PackEntrySource> (*build)();
    };
    const Pack packs[] = {{"main.pak", buildMainPack},
                          {"clock.pak", buildClockPack},
                          {"calendar.pak", buildCalendarPack},
                          {"utils.pak", buildUtilsPack},
                          {"debug.pak", buildDebugPack}};
    std::vector<PackEntrySource> mainPack;
    for (const Pack& pack : packs) {
        std::vector<PackEntrySource> entries = pack.build();
        if (pack.build == buildMainPack)
            mainPack = entries;
        // A picture that could not be encoded is empty: no pack is written with a hole in it.
        for (const PackEntrySource& entry : entries) {
            if (endsWith(entry.name, ".png") && entry.bytes.empty()) {
                std::fprintf(stderr, "sylvara_artwork: %s: picture %s could not be encoded\n", pack.fileName,
                             entry.name.c_str());
                return 1;
            }
        }
        std::string problem;
        if (!writePackFile(out + "/" + pack.fileName, entries, &problem)) {
            std::fprintf(stderr, "sylvara_artwork: %s\n", problem.c_str());
            return 1;
        }
        if (!pictures.empty()) {
            std::string prefix = std::string(pack.fileName, std::strlen(pack.fileName) - 4);
            for (const PackEntrySource& entry : entries)
                if (endsWith(entry.name, ".png"))
                    writeFile(pictures + "/" + prefix + "_" + entry.name, entry.bytes);
        }
    }
    if (!writeFile(out + "/preview.ppk", buildPreviewBmp(mainPack))) {
        std::fprintf(stderr, "sylvara_artwork: cannot write %s/preview.ppk\n", out.c_str());
        return 1;
    }
    return 0;
}

Sheet beginSheet(int width, int height, double x0, double y0, double x1, double y1)
{
    Sheet sheet;
    sheet.surface = newSurface(width, height);
    sheet.cr = cairo_create(sheet.surface);
    sheet.x0 = x0;
    sheet.y0 = y0;
    sheet.x1 = x1;
    sheet.y1 = y1;
    sheet.pixelsPerUnit = height / (y1 - y0);
    cairo_scale(sheet.cr, width / (x1 - x0), height / (y1 - y0));
    cairo_translate(sheet.cr, -x0, y1);
    return sheet;
}

void finishSheet(std::vector<PackEntrySource>& pack, const std::string& name, Sheet& sheet,
                 const ModelMaterial& material)
{
    cairo_destroy(sheet.cr);
    sheet.cr = nullptr;
    addQuadPicture(pack, name, sheet.surface, sheet.x0, sheet.y0, sheet.x1, sheet.y1, material);
    cairo_surface_destroy(sheet.surface);
    sheet.surface = nullptr;
}

void addSheetShadow(Sheet& sheet, double blur, double dx, double dy, double opacity)
{
    addSoftShadow(sheet.surface, blur * sheet.pixelsPerUnit, dx * sheet.pixelsPerUnit,
                  dy * sheet.pixelsPerUnit, opacity);
}

TextStyle sheetTextStyle(const Sheet& sheet, const LabelLook& look)
{
    TextStyle style;
    style.top = look.top;
    style.bottom = look.bottom;
    style.outline = look.outline;
    style.outlineWidth = look.outlineWidth;
    style.shadow = look.shadow;
    style.shadowBlur = look.shadowBlur * sheet.pixelsPerUnit;
    style.shadowDx = look.shadowDx * sheet.pixelsPerUnit;
    style.shadowDy = look.shadowDy * sheet.pixelsPerUnit;
    return style;
}

void drawFittedText(Sheet& sheet, const std::string& text, Face face, double inkHeight, double cx,
                    double baselineY, double maxWidth, const TextStyle& style, double squeeze)
{
    cairo_t* cr = sheet.cr;
    // Size the font so that a capital (or digit) is inkHeight tall.
    selectFace(cr, face, 100.0);
    InkBox ref = measureText(cr, "0");
    double size = 100.0 * inkHeight / ref.height;
    selectFace(cr, face, size);
    InkBox box = measureText(cr, text);
    double sx = squeeze;
    if (box.width * sx > maxWidth)
        sx = maxWidth / box.width;
    cairo_save(cr);
    cairo_translate(cr, cx, -baselineY);
    cairo_scale(cr, sx, 1.0);
    drawStyledText(cr, sheet.surface, text, -(box.x + box.width / 2), 0, style);
    cairo_restore(cr);
}
