// The nine leaf pictures: three shapes (a palmate maple, a lobed oak, a heart-shaped linden),
// each in three colourings (green-gold, amber, crimson). An outline is built from a shape
// function and drawn as an anti-aliased mask; each pixel inside then takes its colour from
// fractal noise blotches, a tint that creeps in from the margin (leaves turn from the edge)
// and a faint light from the upper left; veins are painted on top with a light line and a
// darker groove beside it, then a few blemishes and the stalk. The picture is 256 x 256 with
// the tip at the top and the stalk at the bottom, in coordinates -1..1 (y up).
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

const int kSize = 256;
const double kPi = 3.14159265358979323846;
const double kSpan = 1.04; // half the picture in leaf coordinates

struct Point {
    double x = 0.0, y = 0.0;
};

double smoothstep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Leaf coordinates (y up, -kSpan..kSpan) to picture pixels.
Point toPixel(double x, double y)
{
    Point p;
    p.x = (x / kSpan * 0.5 + 0.5) * kSize;
    p.y = (0.5 - y / kSpan * 0.5) * kSize;
    return p;
}

// Small saw teeth along the margin: angle-based, pointing outward.
double teeth(double t, double count)
{
    double f = t * count - std::floor(t * count);
    return f < 0.7 ? f / 0.7 : (1.0 - f) / 0.3;
}

// Maple: five pointed lobes radiating from the stalk's joint, with secondary teeth.
std::vector<Point> mapleOutline(double variation)
{
    const double cy = -0.32; // the joint
    struct Lobe {
        double angle, length, width;
    };
    const Lobe lobes[] = {{0.0, 1.1, 0.62},
                          {1.0, 1.0 + variation, 0.6},
                          {-1.0, 1.0 - variation, 0.6},
                          {1.95, 0.62, 0.5},
                          {-1.95, 0.6, 0.5}};
    std::vector<Point> out;
    const int n = 900;
    for (int i = 0; i < n; ++i) {
        double a = -kPi + 2.0 * kPi * i / n; // 0 points up
        double r = 0.3;
        for (const Lobe& lobe : lobes) {
            double d = std::fabs(a - lobe.angle) / lobe.width;
            if (d < 1.0) {
                double shape = std::pow(1.0 - d, 1.15);
                // Secondary points on the lobe's flanks.
                double flank = 0.12 * std::exp(-std::pow((d - 0.55) / 0.09, 2.0));
                r = std::max(r, lobe.length * (shape + flank * (1.0 - d)) + 0.3 * (1.0 - shape));
            }
        }
        r *= 1.0 + 0.035 * teeth(a / (2.0 * kPi) + 0.5, 46.0);
        // The gap at the stalk.
        r *= 1.0 - 0.45 * std::exp(-std::pow((std::fabs(a) - kPi) / 0.22, 2.0));
        Point p;
        p.x = std::sin(a) * r * 0.9;
        p.y = cy + std::cos(a) * r * 0.9;
        out.push_back(p);
    }
    return out;
}

// Oak: an elongated, widest-above-the-middle blade with rounded lobes and deep sinuses.
std::vector<Point> oakOutline(double variation)
{
    std::vector<Point> right, left;
    const double base = -0.78, tip = 0.98;
    const int n = 500;
    for (int i = 0; i <= n; ++i) {
        double t = double(i) / n;
        double y = tip + (base - tip) * t;
        double u = (y - base) / (tip - base); // 0 at the base, 1 at the tip
        double envelope = 0.55 * std::pow(std::sin(kPi * std::pow(u, 0.8)), 0.75) * (0.75 + 0.35 * u);
        if (u > 0.9)
            envelope *= 1.0 - (u - 0.9) * 3.0;
        double lobesR = std::pow(std::fabs(std::cos(kPi * (u * 4.2 + 0.15))), 0.55);
        double lobesL = std::pow(std::fabs(std::cos(kPi * (u * 4.2 + 0.15 + variation))), 0.55);
        double small = 0.02 * std::sin(u * 60.0);
        Point r, l;
        r.x = envelope * (0.5 + 0.5 * lobesR) + small;
        r.y = y;
        l.x = -envelope * (0.5 + 0.5 * lobesL) - small;
        l.y = y;
        right.push_back(r);
        left.push_back(l);
    }
    std::vector<Point> out(right.begin(), right.end());
    out.insert(out.end(), left.rbegin(), left.rend());
    return out;
}

// Linden: heart-shaped with a notch at the stalk, a drawn-out tip and fine serration.
std::vector<Point> lindenOutline(double variation)
{
    std::vector<Point> out;
    const int n = 900;
    for (int i = 0; i < n; ++i) {
        double a = -kPi + 2.0 * kPi * i / n;
        double r = 0.7 - 0.09 * std::cos(a) + 0.34 * std::exp(-std::pow(a / 0.28, 2.0)) -
                   0.3 * std::exp(-std::pow((std::fabs(a) - kPi) / 0.3, 2.0));
        r *= 1.0 + (a > 0 ? variation : -variation) * std::sin(std::fabs(a)); // slight asymmetry
        r *= 1.0 + 0.02 * teeth(a / (2.0 * kPi) + 0.5, 64.0);
        Point p;
        p.x = std::sin(a) * r;
        p.y = 0.02 + std::cos(a) * r;
        out.push_back(p);
    }
    return out;
}

struct Palette {
    Colour base, patch, edge, vein, spot;
};

Palette paletteFor(int colouring, int shape)
{
    struct Hexes {
        int base, oakBase, patch, edge, vein, spot;
    };
    const Hexes colourings[] = {
        {0x9CAA3A, 0x8E9A32, 0xE3C23E, 0xD9A030, 0xF2E59A, 0x6A5A22}, // green turning gold
        {0xE88A26, 0xD0802A, 0xF5C23C, 0xC8461E, 0xFBE0A0, 0x6A3414}, // amber
        {0xC0241C, 0xA8301E, 0xE85A2C, 0x6E1220, 0xF4A078, 0x3E0E10}, // crimson (and any other)
    };
    const Hexes& h = colourings[colouring == 1 ? 0 : colouring == 2 ? 1 : 2];
    Palette p;
    p.base = rgb(shape == 2 ? h.oakBase : h.base);
    p.patch = rgb(h.patch);
    p.edge = rgb(h.edge);
    p.vein = rgb(h.vein);
    p.spot = rgb(h.spot);
    return p;
}

void outlinePath(cairo_t* cr, const std::vector<Point>& outline)
{
    cairo_new_path(cr);
    for (size_t i = 0; i < outline.size(); ++i) {
        Point p = toPixel(outline[i].x, outline[i].y);
        if (i == 0)
            cairo_move_to(cr, p.x, p.y);
        else
            cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

// A vein as a tapering curve from a to b bending through c: a darker groove just below it and
// a lighter line on top, each filled as one outline so the overlapping strokes leave no beads.
void veinOutline(cairo_t* cr, Point pa, Point pc, Point pb, double width, double dx, double dy)
{
    const int steps = 16;
    std::vector<Point> left, right;
    for (int i = 0; i <= steps; ++i) {
        double t = double(i) / steps;
        Point p, d;
        p.x = (1 - t) * (1 - t) * pa.x + 2 * (1 - t) * t * pc.x + t * t * pb.x + dx;
        p.y = (1 - t) * (1 - t) * pa.y + 2 * (1 - t) * t * pc.y + t * t * pb.y + dy;
        d.x = 2 * (1 - t) * (pc.x - pa.x) + 2 * t * (pb.x - pc.x);
        d.y = 2 * (1 - t) * (pc.y - pa.y) + 2 * t * (pb.y - pc.y);
        double len = std::max(1e-9, std::hypot(d.x, d.y));
        double w = width * (1.0 - 0.8 * t) / 2.0;
        Point l, r;
        l.x = p.x - d.y / len * w;
        l.y = p.y + d.x / len * w;
        r.x = p.x + d.y / len * w;
        r.y = p.y - d.x / len * w;
        left.push_back(l);
        right.push_back(r);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, left[0].x, left[0].y);
    for (size_t i = 1; i < left.size(); ++i)
        cairo_line_to(cr, left[i].x, left[i].y);
    for (size_t i = right.size(); i-- > 0;)
        cairo_line_to(cr, right[i].x, right[i].y);
    cairo_close_path(cr);
}

void paintVein(cairo_t* cr, Point a, Point c, Point b, double width, const Palette& pal, double strength)
{
    Point pa = toPixel(a.x, a.y), pc = toPixel(c.x, c.y), pb = toPixel(b.x, b.y);
    veinOutline(cr, pa, pc, pb, width * 1.7, 0.8, 0.8);
    cairo_set_source_rgba(cr, 0.1, 0.04, 0.0, 0.2 * strength);
    cairo_fill(cr);
    veinOutline(cr, pa, pc, pb, width, 0.0, 0.0);
    const Colour& v = pal.vein;
    fillWith(cr, linearGradient(pa.x, pa.y, pb.x, pb.y,
                                {{0, v.r, v.g, v.b, 0.6 * strength}, {1, v.r, v.g, v.b, 0.25 * strength}}));
}

Point pt(double x, double y)
{
    Point p;
    p.x = x;
    p.y = y;
    return p;
}

void mapleVeins(cairo_t* cr, const Palette& pal, double variation)
{
    Point joint = pt(0, -0.32);
    const double angles[] = {0.0, 1.0, -1.0, 1.95, -1.95};
    const double lengths[] = {1.1, 1.0 + variation, 1.0 - variation, 0.6, 0.58};
    for (int i = 0; i < 5; ++i) {
        double a = angles[i], len = lengths[i] * 0.84;
        Point end = pt(std::sin(a) * len, joint.y + std::cos(a) * len);
        Point mid = pt(std::sin(a) * len * 0.5, joint.y + std::cos(a) * len * 0.5 + 0.02);
        paintVein(cr, joint, mid, end, i == 0 ? 5.0 : 4.0, pal, 1.0);
        for (int k = 1; k <= 3; ++k) {
            double t = 0.25 + 0.22 * k;
            Point from = pt(std::sin(a) * len * t, joint.y + std::cos(a) * len * t);
            for (int side = -1; side <= 1; side += 2) {
                double b = a + side * 0.75;
                double l = 0.3 * (1.1 - t);
                Point to = pt(from.x + std::sin(b) * l, from.y + std::cos(b) * l);
                Point m =
                    pt((from.x + to.x) / 2 + std::sin(a) * 0.03, (from.y + to.y) / 2 + std::cos(a) * 0.03);
                paintVein(cr, from, m, to, 1.8, pal, 0.7);
            }
        }
    }
}

void oakVeins(cairo_t* cr, const Palette& pal, double variation)
{
    paintVein(cr, pt(0, -0.8), pt(0.02, 0.1), pt(0, 0.93), 5.0, pal, 1.0);
    for (int k = 0; k < 5; ++k) {
        double u = (k + 0.55 - 0.15) / 4.2;
        double y = -0.78 + 1.76 * u;
        for (int side = -1; side <= 1; side += 2) {
            double shift = side > 0 ? 0.0 : variation * 1.76 / 4.2;
            double yy = y + shift;
            double reach = 0.5 * std::pow(std::sin(kPi * std::pow(std::clamp(u, 0.02, 0.98), 0.8)), 0.75) *
                           (0.75 + 0.35 * u);
            Point from = pt(0, yy - 0.12);
            Point to = pt(side * reach * 0.92, yy + 0.08);
            Point m = pt(side * reach * 0.4, yy - 0.03);
            paintVein(cr, from, m, to, 2.4, pal, 0.8);
        }
    }
}

void lindenVeins(cairo_t* cr, const Palette& pal, double)
{
    Point base = pt(0, -0.27);
    paintVein(cr, base, pt(0.01, 0.3), pt(0, 1.0), 4.6, pal, 1.0);
    for (int side = -1; side <= 1; side += 2) {
        // Palmate veins from the base, then pinnate ones curving toward the margin.
        paintVein(cr, base, pt(side * 0.35, -0.3), pt(side * 0.62, -0.48), 2.6, pal, 0.85);
        paintVein(cr, base, pt(side * 0.3, -0.15), pt(side * 0.66, -0.05), 2.8, pal, 0.9);
        for (int k = 0; k < 4; ++k) {
            double y = -0.05 + 0.2 * k;
            double reach = 0.62 - 0.11 * k;
            paintVein(cr, pt(0, y), pt(side * reach * 0.45, y + 0.06), pt(side * reach, y + 0.22), 2.2, pal,
                      0.8);
        }
    }
}

// What differs between the three shapes: the outline and veins, how much of the leaf's random
// variation each takes, and where the stalk meets the blade.
struct LeafShape {
    std::vector<Point> (*outline)(double variation);
    double outlineVariation; // factor on the leaf's variation for the outline
    void (*veins)(cairo_t* cr, const Palette& pal, double variation);
    double veinVariation; // factor on the leaf's variation for the veins
    double jointY;        // leaf coordinates of the stalk's joint
};

const LeafShape kLeafShapes[] = {
    {mapleOutline, 1.0, mapleVeins, 1.0, -0.32},
    {oakOutline, 0.5, oakVeins, 0.5, -0.78},
    {lindenOutline, 0.5, lindenVeins, 1.0, -0.27},
};

// Shape 1 maple, 2 oak, anything else linden.
const LeafShape& leafShapeOf(int shape)
{
    return kLeafShapes[shape == 1 ? 0 : shape == 2 ? 1 : 2];
}

struct BladeMasks {
    cairo_surface_t* coverage = nullptr; // A8: the blade, anti-aliased
    cairo_surface_t* depth = nullptr;    // A8: the blade blurred; 1 deep inside, falling to the margin
};

// The coverage mask of the blade, and a blurred copy that says how far a pixel is from the margin.
BladeMasks maskBlade(const std::vector<Point>& outline)
{
    BladeMasks masks;
    masks.coverage = newMask(kSize, kSize);
    {
        cairo_t* mc = cairo_create(masks.coverage);
        outlinePath(mc, outline);
        cairo_set_source_rgba(mc, 0, 0, 0, 1);
        cairo_fill(mc);
        cairo_destroy(mc);
    }
    masks.depth = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
    {
        cairo_t* ic = cairo_create(masks.depth);
        cairo_set_source_surface(ic, masks.coverage, 0, 0);
        cairo_set_operator(ic, CAIRO_OPERATOR_SOURCE);
        cairo_paint(ic);
        cairo_destroy(ic);
    }
    blurSurface(masks.depth, 9.0);
    cairo_surface_flush(masks.coverage);
    cairo_surface_flush(masks.depth);
    return masks;
}

// The blade's own colour, pixel by pixel: noise blotches, the tint from the margin, the light.
cairo_surface_t* colourBlade(const BladeMasks& masks, const Palette& pal, uint32_t seed)
{
    cairo_surface_t* leaf = newSurface(kSize, kSize);
    cairo_surface_flush(leaf);
    unsigned char* px = cairo_image_surface_get_data(leaf);
    int stride = cairo_image_surface_get_stride(leaf);
    const unsigned char* m = cairo_image_surface_get_data(masks.coverage);
    const unsigned char* in = cairo_image_surface_get_data(masks.depth);
    int mstride = cairo_image_surface_get_stride(masks.coverage);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int a = m[size_t(y) * size_t(mstride) + size_t(x)];
            if (a == 0)
                continue;
            double depth = in[size_t(y) * size_t(mstride) + size_t(x)] / 255.0; // 1 deep inside
            double n1 = fractalNoise(x * 0.028, y * 0.028, 4, seed);
            double n2 = fractalNoise(x * 0.09, y * 0.09, 3, seed + 50);
            Colour c = mix(pal.base, pal.patch, smoothstep(-0.25, 0.45, n1));
            c = mix(c, pal.edge, smoothstep(0.75, 0.2, depth + 0.25 * n2) * 0.85);
            double light = 1.0 + 0.1 * ((kSize - x) + (kSize - y)) / double(2 * kSize) - 0.05 + 0.07 * n2;
            c = shade(c, light);
            double alpha = a / 255.0;
            unsigned char* p = px + size_t(y) * size_t(stride) + size_t(x) * 4;
            p[0] = static_cast<unsigned char>(std::lround(c.b * 255 * alpha));
            p[1] = static_cast<unsigned char>(std::lround(c.g * 255 * alpha));
            p[2] = static_cast<unsigned char>(std::lround(c.r * 255 * alpha));
            p[3] = static_cast<unsigned char>(a);
        }
    }
    cairo_surface_mark_dirty(leaf);
    return leaf;
}

// Veins and blemishes (small dark spots with a soft halo), kept inside the blade.
void paintMarkings(cairo_t* cr, const std::vector<Point>& outline, const LeafShape& shape, const Palette& pal,
                   double variation, int colouring, Rng& rng)
{
    cairo_save(cr);
    outlinePath(cr, outline);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    shape.veins(cr, pal, variation * shape.veinVariation);
    int spots = 2 + int(uniform(rng) * 4) + colouring;
    for (int i = 0; i < spots; ++i) {
        double sx = uniform(rng, 50, 206), sy = uniform(rng, 50, 200);
        double r = uniform(rng, 1.5, 4.5);
        const Colour& c = pal.spot;
        cairo_arc(cr, sx, sy, r * 2.5, 0, 2 * kPi);
        fillWith(cr, radialGradient(
                         sx, sy, 0, sx, sy, r * 2.5,
                         {{0, c.r, c.g, c.b, 0.85}, {0.4, c.r, c.g, c.b, 0.5}, {1, c.r, c.g, c.b, 0.0}}));
    }
    cairo_restore(cr);
}

// The stalk, from the joint down to the bottom of the picture.
void paintStalk(cairo_t* cr, double jointY, const Palette& pal, double variation)
{
    Point top = toPixel(0, jointY + 0.05);
    Point bottom = toPixel(0.05 + variation, -1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, top.x, top.y);
    cairo_curve_to(cr, top.x, top.y + 20, bottom.x - 6, bottom.y - 12, bottom.x, bottom.y);
    Colour stalk = mix(pal.base, rgb(0x5A3A1A), 0.45);
    setColour(cr, stalk);
    cairo_set_line_width(cr, 4.0);
    cairo_stroke(cr);
}

} // namespace

cairo_surface_t* paintLeaf(int shape, int colouring)
{
    const LeafShape& leafShape = leafShapeOf(shape);
    uint32_t seed = uint32_t(shape * 31 + colouring * 7);
    Rng rng = makeRng(seed + 1000);
    double variation = uniform(rng, -0.06, 0.06);
    std::vector<Point> outline = leafShape.outline(variation * leafShape.outlineVariation);
    Palette pal = paletteFor(colouring, shape);

    BladeMasks masks = maskBlade(outline);
    cairo_surface_t* leaf = colourBlade(masks, pal, seed);
    cairo_t* cr = cairo_create(leaf);
    paintMarkings(cr, outline, leafShape, pal, variation, colouring, rng);
    paintStalk(cr, leafShape.jointY, pal, variation);
    cairo_destroy(cr);

    cairo_surface_destroy(masks.coverage);
    cairo_surface_destroy(masks.depth);
    return leaf;
}
