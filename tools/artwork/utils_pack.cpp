// "utils.pak" (the frame-rate read-out) and "debug.pak" (the spawner's axes marker).
// The read-out stands at depth 100, about 9.7 pixels per unit on a 1280 x 800 screen; its node
// sits 5 units in from the left edge, so the label fills x = -4.1 ... -0.9, and the digits,
// placed at x = 0.5, 1.9 and 3.3, are 2 units tall and centred on their origin.
#include "artwork.h"

#include <cmath>

namespace {

const LabelLook kReadoutLook = {
    rgb(0xFFF8E0), rgb(0xFFD070), rgb(0x140A02, 0.9), 0.08, rgb(0x000000, 0.85), 0.18, 0.06, 0.08};

} // namespace

std::vector<PackEntrySource> buildUtilsPack()
{
    std::vector<PackEntrySource> pack;
    Sheet label = beginSheet(64, 32, -5.0, -1.6, -0.0, 1.6);
    drawFittedText(label, "fps", Face::SansBold, 1.7, -2.5, -0.72, 3.2, sheetTextStyle(label, kReadoutLook));
    finishSheet(pack, "fps", label, overlayMaterial());
    for (int d = 0; d <= 9; ++d) {
        Sheet sheet = beginSheet(16, 32, -0.85, -1.7, 0.85, 1.7);
        drawFittedText(sheet, std::string(1, char('0' + d)), Face::SansCondensedBold, 1.9, 0.0, -0.95, 1.25,
                       sheetTextStyle(sheet, kReadoutLook));
        finishSheet(pack, std::string(1, char('0' + d)), sheet, overlayMaterial());
    }
    return pack;
}

// "ort": three small arms along +x (red), +y (green) and +z (blue), each two crossed strips so
// that it shows from any side; 4 units long. Lit and opaque.
std::vector<PackEntrySource> buildDebugPack()
{
    std::vector<PackEntrySource> pack;
    cairo_surface_t* colours = newSurface(16, 4);
    cairo_t* cr = cairo_create(colours);
    const int hex[4] = {0xE8402A, 0x4AC85A, 0x3A7AE8, 0xF0F0F0};
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, i * 4, 0, 4, 4);
        setColour(cr, rgb(hex[i]));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    addEntry(pack, "ort.png", encodePng(colours));
    cairo_surface_destroy(colours);

    ModelPartSource part;
    part.textureName = "ort.png";
    const double length = 4.0, half = 0.25;
    for (int axis = 0; axis < 3; ++axis) {
        double s = (axis * 4 + 2) / 16.0; // the middle of the arm's colour
        for (int strip = 0; strip < 2; ++strip) {
            int across = (axis + 1 + strip) % 3; // the strip's width axis
            int normalAxis = 3 - axis - across;
            auto corner = [&](double along, double width) {
                ModelVertex v;
                v.position[axis] = along;
                v.position[across] = width;
                v.normal[0] = v.normal[1] = v.normal[2] = 0.0;
                v.normal[normalAxis] = 1.0;
                v.texCoord[0] = s;
                v.texCoord[1] = 0.5;
                return v;
            };
            ModelVertex a = corner(0, -half), b = corner(length, -half), c = corner(length, half),
                        d = corner(0, half);
            part.vertices.insert(part.vertices.end(), {a, b, c, a, c, d});
        }
    }
    addEntry(pack, "ort", encodeModel({part}));
    return pack;
}
