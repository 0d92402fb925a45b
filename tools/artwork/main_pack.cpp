// "main.pak": the three backgrounds and the nine leaves.
#include "artwork.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// The background quad spans 184 x 80 units; scaled 2.15 at depth 200 it covers the view from
// 5:4 to 21:9 (half-height 82.8, half-width up to 193.3 units there). The node turns it 180
// degrees about y and z, which keeps x and flips y, so the picture's top row (t = 0) goes to
// model y = -40.
const double kBackgroundHalfW = 92.0;
const double kBackgroundHalfH = 40.0;

std::vector<unsigned char> backgroundModel(const std::string& texture)
{
    ModelMaterial material = opaqueMaterial();
    ModelPartSource part = makeQuadPart(texture, -kBackgroundHalfW, -kBackgroundHalfH, kBackgroundHalfW,
                                        kBackgroundHalfH, material);
    for (ModelVertex& v : part.vertices)
        v.texCoord[1] = 1.0 - v.texCoord[1];
    return encodeModel({part});
}

// A leaf: a 4 x 4 grid over the picture's square, cupped across the midrib and arched along
// it, so the light changes across the blade as it turns. The curve is gentle: a finer grid of
// 8 x 8 changes a leaf drawn a third of the screen high by a few levels of shading, and its
// triangles, a few pixels each in a small window, cost a software rasteriser nearly half as
// much again as the whole leaf does on this grid. The tip (picture top) points to +x,
// the picture's left edge to +y, the front faces +z. Half-size 13 units: 6.5 after the node's
// scale of 0.5.
const double kLeafHalf = 13.0;
const int kLeafGrid = 4;

ModelVertex leafVertex(int i, int j, double cup, double arch, double twist)
{
    double x = kLeafHalf - 2.0 * kLeafHalf * j / kLeafGrid; // row j of the picture, top first
    double y = kLeafHalf - 2.0 * kLeafHalf * i / kLeafGrid; // column i, left first
    double nx = x / kLeafHalf, ny = y / kLeafHalf;
    ModelVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = kLeafHalf * (cup * ny * ny - arch * nx * nx + twist * nx * ny);
    double dzdx = (-2.0 * arch * nx + twist * ny);
    double dzdy = (2.0 * cup * ny + twist * nx);
    double len = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0);
    v.normal[0] = -dzdx / len;
    v.normal[1] = -dzdy / len;
    v.normal[2] = 1.0 / len;
    v.texCoord[0] = double(i) / kLeafGrid;
    v.texCoord[1] = double(j) / kLeafGrid;
    return v;
}

// Texels around a grid cell that must be clear too before the cell is left out of the model.
// Multisampling shades a pixel once, at its centre, so a triangle's fragment may take its colour
// from a little outside the triangle; this margin covers that for a leaf seen from the front or
// at an angle. Seen almost edge-on, a pixel may reach further: a few single samples at the edge
// of such a leaf (a handful of pixels of a full-screen frame, one sample of four each) then show
// the background where the whole grid would have shown the leaf.
const int kClearCellMargin = 8;

bool cellIsClear(const Pixels& picture, int i, int j)
{
    const int cellWidth = picture.width / kLeafGrid, cellHeight = picture.height / kLeafGrid;
    const int left = std::max(0, i * cellWidth - kClearCellMargin);
    const int right = std::min(picture.width, (i + 1) * cellWidth + kClearCellMargin);
    const int top = std::max(0, j * cellHeight - kClearCellMargin);
    const int bottom = std::min(picture.height, (j + 1) * cellHeight + kClearCellMargin);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (alphaAt(picture, x, y) != 0)
                return false;
    return true;
}

std::vector<unsigned char> leafModel(const std::string& texture, const Pixels& picture, double cup,
                                     double arch, double twist)
{
    ModelPartSource part;
    part.textureName = texture;
    part.material.alphaTest = true;
    // Light 1 gives 0.7 ambient and 0.6 diffuse from the viewer (plus the scene's 0.2): a blade
    // facing the viewer shows its picture at full strength, one seen edge-on about 0.65 of it.
    part.material.ambient[0] = part.material.ambient[1] = part.material.ambient[2] = 0.75f;
    part.material.diffuse[0] = part.material.diffuse[1] = part.material.diffuse[2] = 0.7f;
    part.material.specular[0] = part.material.specular[1] = part.material.specular[2] = 0.18f;
    part.material.shininess = 28.0f;
    for (int j = 0; j < kLeafGrid; ++j) {
        for (int i = 0; i < kLeafGrid; ++i) {
            if (cellIsClear(picture, i, j))
                continue;
            ModelVertex a = leafVertex(i, j, cup, arch, twist);
            ModelVertex b = leafVertex(i, j + 1, cup, arch, twist);
            ModelVertex c = leafVertex(i + 1, j + 1, cup, arch, twist);
            ModelVertex d = leafVertex(i + 1, j, cup, arch, twist);
            part.vertices.insert(part.vertices.end(), {a, b, c, a, c, d});
        }
    }
    return encodeModel({part});
}

} // namespace

std::vector<PackEntrySource> buildMainPack()
{
    std::vector<PackEntrySource> pack;
    // The backgrounds are the bulk of the work; each is painted from its own seed on its own
    // thread, so the result does not depend on the order in which they finish.
    std::vector<unsigned char> pictures[3];
    std::vector<std::thread> painters;
    for (int i = 0; i < 3; ++i)
        painters.emplace_back([i, &pictures]() {
            cairo_surface_t* picture = paintBackground(i + 1);
            pictures[i] = encodePng(picture);
            cairo_surface_destroy(picture);
        });
    for (std::thread& painter : painters)
        painter.join();
    for (int i = 1; i <= 3; ++i) {
        std::string name = "fon" + std::to_string(i);
        addEntry(pack, name + ".png", std::move(pictures[i - 1]));
        addEntry(pack, name, backgroundModel(name + ".png"));
    }
    // Shapes: 1 maple, 2 oak, 3 linden; colourings: 1 green-gold, 2 amber, 3 crimson.
    const double cups[] = {0.07, 0.11, 0.09};
    const double arches[] = {0.05, 0.08, 0.06};
    for (int shape = 1; shape <= 3; ++shape) {
        for (int colouring = 1; colouring <= 3; ++colouring) {
            std::string name = "list" + std::to_string(shape) + std::to_string(colouring);
            cairo_surface_t* picture = paintLeaf(shape, colouring);
            addEntry(pack, name + ".png", encodePng(picture));
            double twist = 0.03 * (colouring - 2);
            addEntry(pack, name,
                     leafModel(name + ".png", pixelsOf(picture), cups[shape - 1], arches[shape - 1], twist));
            cairo_surface_destroy(picture);
        }
    }
    return pack;
}
