// The content generator's parts: each draws the pictures of one pack and builds its models.
#pragma once

#include "canvas.h"
#include "resources/pack_file.h"
#include "scene/model_writer.h"

#include <string>
#include <vector>

// Backgrounds, 2048 x 1024, opaque; index 1..3. Painted in scene-like units 184 x 80.
cairo_surface_t* paintBackground(int index);
// Leaves, 256 x 256 with alpha; shape and colouring 1..3.
cairo_surface_t* paintLeaf(int shape, int colouring);

std::vector<PackEntrySource> buildMainPack();
std::vector<PackEntrySource> buildClockPack();
std::vector<PackEntrySource> buildCalendarPack();
std::vector<PackEntrySource> buildUtilsPack();
std::vector<PackEntrySource> buildDebugPack();
// A 24-bit bottom-up BMP of 152 x 112 showing a background with leaves and the clock.
std::vector<unsigned char> buildPreviewBmp(const std::vector<PackEntrySource>& mainPack);
// The programs' icon in the .ico format: a leaf at 16 to 256 pixels. Empty when a size could
// not be encoded.
std::vector<unsigned char> buildIcon();

// Model helpers shared by the packs.
ModelMaterial overlayMaterial(); // blended at the end of the frame, unlit
ModelMaterial opaqueMaterial();
void addEntry(std::vector<PackEntrySource>& pack, const std::string& name, std::vector<unsigned char> bytes);
// A quad over (x0, y0)-(x1, y1) showing the picture, cut down to the part that is not clear
// (with a margin) when the material blends or alpha-tests.
ModelPartSource makePictureQuad(const std::string& textureName, cairo_surface_t* picture, double x0,
                                double y0, double x1, double y1, const ModelMaterial& material);
// Adds the picture as "<name>.png" and a one-quad model "<name>" over (x0, y0)-(x1, y1).
void addQuadPicture(std::vector<PackEntrySource>& pack, const std::string& name, cairo_surface_t* picture,
                    double x0, double y0, double x1, double y1, const ModelMaterial& material);

// A picture for an overlay quad: drawing happens in model units with v = -y (so text stands
// upright); the quad spans (x0, y0)-(x1, y1) and the picture is width x height texels.
struct Sheet {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    double pixelsPerUnit = 1.0; // vertical texels per unit (for blur radii)
};
Sheet beginSheet(int width, int height, double x0, double y0, double x1, double y1);
// Ends drawing; adds the picture and a one-quad model to the pack; frees the sheet.
void finishSheet(std::vector<PackEntrySource>& pack, const std::string& name, Sheet& sheet,
                 const ModelMaterial& material);

// Adds a soft drop shadow under what is on the sheet; blur and offset in model units.
void addSheetShadow(Sheet& sheet, double blur, double dx, double dy, double opacity);

// The look of an overlay label with its shadow's blur and offset in model units; sheetTextStyle
// turns it into the sheet's texels.
struct LabelLook {
    Colour top, bottom, outline;
    double outlineWidth = 0.0;
    Colour shadow;
    double shadowBlur = 0.0, shadowDx = 0.0, shadowDy = 0.0;
};
TextStyle sheetTextStyle(const Sheet& sheet, const LabelLook& look);

// Draws text centred on (cx, baseline y) in model units with the given ink height (of the text
// itself), squeezing it sideways to at most maxWidth; returns the ink box used.
void drawFittedText(Sheet& sheet, const std::string& text, Face face, double inkHeight, double cx,
                    double baselineY, double maxWidth, const TextStyle& style, double squeeze = 1.0);
