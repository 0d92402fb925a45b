// The three autumn backgrounds, painted procedurally in layers from far to near: a sky
// gradient with sun glow and clouds, hill ridges drawn from fractal noise and washed toward
// the haze colour with distance, mist bands between them, forests of painted dabs (many small
// translucent discs, lit from the sun's side), and a foreground. A fine canvas grain and a
// soft vignette finish the picture. Work is in units of the background quad (184 x 80, v down);
// the view shows the middle 62..123 units of the width on 5:4 to 16:10 screens and all of it
// on 21:9, so the subject sits in the middle and the sides stay calm.
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

// Each background is built on one Scene: beginScene makes a 2048 x 1024 surface whose drawing
// context is scaled to the 184 x 80 unit space, then the paint functions draw layers over it with
// the OVER operator, and finishScene applies grain and vignette, drops the context and hands back
// the surface. All painters share the Scene's random generator, so the order of calls and the
// number of draws each one makes fix every later random value. paintBackground picks one of three
// fixed scenes by index.
const int kWidth = 2048;
const int kHeight = 1024;
const double kUnitsW = 184.0;
const double kUnitsH = 80.0;
const double kPi = 3.14159265358979323846;

// Drawing state shared by every painter of one background; valid between beginScene and
// finishScene.
struct Scene {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // One generator for the whole scene: adding, removing or reordering any draw shifts every
    // value drawn after it, so a change in one layer alters the layers painted later.
    Rng rng;
    // Sun position in units; crowns and trees light their dabs from this side.
    double sunU = 92.0, sunV = 40.0;
    // The colour far layers are mixed toward by their haze weight.
    Colour haze;
};

// The scale is not uniform: one unit is about 11.13 pixels across but 12.8 pixels down, so a
// circle drawn in units comes out slightly taller than wide.
Scene beginScene(uint64_t seed, double sunU, double sunV, const Colour& haze)
{
    Scene s;
    s.surface = newSurface(kWidth, kHeight);
    s.cr = cairo_create(s.surface);
    cairo_scale(s.cr, kWidth / kUnitsW, kHeight / kUnitsH);
    s.rng = makeRng(seed);
    s.sunU = sunU;
    s.sunV = sunV;
    s.haze = haze;
    return s;
}

// A sky colour stop: an offset along the gradient and a 0xRRGGBB colour for rgb().
struct Stop {
    double at;
    int hex;
};

// The gradient runs from v = 0 down to v = bottom; cairo pads linear gradients, so below bottom
// the last stop's colour fills the rest of the picture.
void paintSky(Scene& s, const std::vector<Stop>& stops, double bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, bottom);
    for (const Stop& stop : stops) {
        Colour c = rgb(stop.hex);
        cairo_pattern_add_color_stop_rgb(p, stop.at, c.r, c.g, c.b);
    }
    cairo_set_source(s.cr, p);
    cairo_paint(s.cr);
    cairo_pattern_destroy(p);
}

// The glow's strength falls through 0.6 and 0.18 of its centre value at 0.15 and 0.45 of the
// radius, and is clear at the rim.
void paintGlow(Scene& s, double u, double v, double radius, const Colour& c, double strength)
{
    cairo_pattern_t* p = radialGradient(u, v, 0, u, v, radius,
                                        {{0.0, c.r, c.g, c.b, strength},
                                         {0.15, c.r, c.g, c.b, strength * 0.6},
                                         {0.45, c.r, c.g, c.b, strength * 0.18},
                                         {1.0, c.r, c.g, c.b, 0.0}});
    cairo_set_source(s.cr, p);
    // SCREEN only brightens what is underneath, so overlapping glows add light without darkening;
    // OVER is restored because every later painter assumes it.
    cairo_set_operator(s.cr, CAIRO_OPERATOR_SCREEN);
    cairo_paint(s.cr);
    cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
    cairo_pattern_destroy(p);
}

// The disc spans 1.6 x radius; the core colour stays solid out to 0.55 of that (radius 3.4 gives
// 5.44 units overall and a solid core of about 3 units) and then fades to clear.
void paintSun(Scene& s, double radius, const Colour& core)
{
    cairo_arc(s.cr, s.sunU, s.sunV, radius * 1.6, 0, 2 * kPi);
    fillWith(s.cr, radialGradient(s.sunU, s.sunV, 0, s.sunU, s.sunV, radius * 1.6,
                                  {{0.0, 1, 1, 0.96, 1.0},
                                   {0.55, core.r, core.g, core.b, 1.0},
                                   {0.65, core.r, core.g, core.b, 0.35},
                                   {1.0, core.r, core.g, core.b, 0.0}}));
}

// Streaky clouds: soft ellipses painted on their own layer, blurred, then laid over the sky.
// Their colour runs from lit (facing the sun, below) to shade (above).
void paintClouds(Scene& s, int count, double vLow, double vHigh, const Colour& lit, const Colour& shadeColour,
                 double opacity, double blur)
{
    // Painted and blurred at half resolution: clouds are soft anyway.
    cairo_surface_t* layer = newSurface(kWidth / 2, kHeight / 2);
    cairo_t* lc = cairo_create(layer);
    // Half the scene's scale, so the same unit coordinates land on the half-size layer.
    cairo_scale(lc, kWidth / kUnitsW / 2, kHeight / kUnitsH / 2);
    for (int i = 0; i < count; ++i) {
        double u = uniform(s.rng, -10, kUnitsW + 10);
        double v = uniform(s.rng, vLow, vHigh);
        double length = uniform(s.rng, 8, 30);
        // A cloud 8 to 30 units long gets 9 to 36 puffs, so long streaks are as dense as short
        // ones.
        int puffs = int(length * 1.2);
        for (int k = 0; k < puffs; ++k) {
            double pu = u + uniform(s.rng, -length / 2, length / 2);
            double pv = v + gaussian(s.rng) * 0.5;
            double rx = uniform(s.rng, 1.5, 4.0), ry = rx * uniform(s.rng, 0.2, 0.4);
            // The mix weight runs from 0.35 at vLow to 1.0 at vHigh; the max keeps a band narrower
            // than a unit from dividing by a tiny number.
            double t = std::clamp((pv - vLow) / std::max(1.0, vHigh - vLow), 0.0, 1.0);
            Colour c = mix(shadeColour, lit, 0.35 + 0.65 * t);
            ovalPath(lc, pu, pv, rx, ry);
            setColour(lc, c, uniform(s.rng, 0.25, 0.6));
            cairo_fill(lc);
            // A brighter rim underneath where the sun lights the cloud.
            ovalPath(lc, pu, pv + ry * 0.5, rx * 0.8, ry * 0.45);
            setColour(lc, shade(lit, 1.15), uniform(s.rng, 0.1, 0.3));
            cairo_fill(lc);
        }
    }
    cairo_destroy(lc);
    // The radius is halved to match the halved pixels of the layer.
    blurSurface(layer, blur / 2);
    cairo_save(s.cr);
    // The layer is placed in pixels, not units: the identity matrix and a scale of 2 stretch the
    // half-size layer over the whole picture, and bilinear filtering keeps the enlargement smooth.
    cairo_identity_matrix(s.cr);
    cairo_scale(s.cr, 2, 2);
    cairo_set_source_surface(s.cr, layer, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(s.cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(s.cr, opacity);
    cairo_restore(s.cr);
    cairo_surface_destroy(layer);
}

// A ridge line: v of the ground at every 0.25 units across.
struct Ridge {
    // Holds 738 samples, u = 0 to 184.25 in steps of 0.25.
    std::vector<double> v;
    // Interpolates linearly between the two samples around u; u outside 0..184 is clamped, so the
    // end heights hold beyond the picture. For u = 10.1, f = 40.4 and the result is v[40] plus 0.4
    // of the step to v[41]; u = 184 gives i = 736 and t = 0.
    double at(double u) const
    {
        double f = std::clamp(u, 0.0, kUnitsW) * 4.0;
        size_t i = std::min(size_t(f), v.size() - 2);
        double t = f - double(i);
        return v[i] + (v[i + 1] - v[i]) * t;
    }
};

// Noise lifts the ridge: v = base - amplitude x h, and v grows downward, so larger h means higher
// ground. sharp blends in 1 - 2|noise|, which peaks where the noise crosses zero and gives creased
// crests; the second noise coordinate 0.37 x seed puts each seed on its own row of the noise
// field.
Ridge makeRidge(double base, double amplitude, double frequency, uint32_t seed, int octaves = 5,
                double sharp = 0.0)
{
    Ridge r;
    int n = int(kUnitsW * 4.0) + 2;
    r.v.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        double u = i * 0.25;
        double h = fractalNoise(u * frequency, 0.37 * seed, octaves, seed);
        if (sharp > 0.0)
            h = h * (1.0 - sharp) +
                sharp * (1.0 - 2.0 * std::fabs(valueNoise(u * frequency * 0.7, 3.1, seed + 7)));
        r.v[size_t(i)] = base - amplitude * h;
    }
    return r;
}

// The outline reaches one unit past both picture edges and closes along the bottom, so the fill
// has no soft seam at the sides.
void ridgePath(cairo_t* cr, const Ridge& r, double bottom)
{
    cairo_new_path(cr);
    cairo_move_to(cr, -1, bottom);
    for (size_t i = 0; i < r.v.size(); ++i)
        cairo_line_to(cr, double(i) * 0.25, r.v[i]);
    cairo_line_to(cr, kUnitsW + 1, bottom);
    cairo_close_path(cr);
}

// Fills the land under a ridge with a vertical gradient and a painterly mottle of dabs.
void paintLand(Scene& s, const Ridge& r, const Colour& top, const Colour& bottom, double depth, double mottle,
               double bottomV = kUnitsH + 1)
{
    // top_v is the highest point of the ridge (smallest v); the gradient runs from there down by
    // depth and pads with the bottom colour below.
    double top_v = *std::min_element(r.v.begin(), r.v.end());
    ridgePath(s.cr, r, bottomV);
    fillWith(s.cr,
             linearGradient(0, top_v, 0, top_v + depth,
                            {{0, top.r, top.g, top.b}, {1, bottom.r, bottom.g, bottom.b}}),
             true);
    // The clip reuses the ridge path, which must still be current after the fill, so the mottle
    // stays inside the land. The dab count scales with the land's area: depth 14 and mottle 0.3
    // give int(184 x 14 x 0.5 x 0.3) = 386 dabs.
    if (mottle > 0.0) {
        cairo_save(s.cr);
        cairo_clip(s.cr);
        int dabs = int(kUnitsW * depth * 0.5 * mottle);
        for (int i = 0; i < dabs; ++i) {
            double u = uniform(s.rng, 0, kUnitsW);
            double v = r.at(u) + uniform(s.rng, 0, depth);
            double t = std::clamp((v - top_v) / depth, 0.0, 1.0);
            Colour c = shade(mix(top, bottom, t), uniform(s.rng, 0.85, 1.15));
            double rad = uniform(s.rng, 0.3, 1.1);
            ovalPath(s.cr, u, v, rad * 1.8, rad * 0.7);
            setColour(s.cr, c, 0.35);
            cairo_fill(s.cr);
        }
        cairo_restore(s.cr);
    }
    // Clears any path left behind (also when mottle is zero), so the next painter does not pick up
    // the ridge outline.
    cairo_new_path(s.cr);
}

// A band of mist: transparent above and below, densest at v.
void paintMist(Scene& s, double v, double halfHeight, const Colour& c, double density)
{
    // Alpha goes from 0 at the top edge to density at the middle and 0.35 x density at the bottom
    // edge.
    cairo_rectangle(s.cr, 0, v - halfHeight, kUnitsW, halfHeight * 2);
    fillWith(s.cr, linearGradient(0, v - halfHeight, 0, v + halfHeight,
                                  {{0.0, c.r, c.g, c.b, 0.0},
                                   {0.5, c.r, c.g, c.b, density},
                                   {1.0, c.r, c.g, c.b, density * 0.35}}));
    // Wisps: long soft ellipses of the same colour.
    for (int i = 0; i < 26; ++i) {
        double u = uniform(s.rng, -10, kUnitsW + 10);
        double wv = v + gaussian(s.rng) * halfHeight * 0.35;
        double rx = uniform(s.rng, 6, 18), ry = uniform(s.rng, 0.4, 1.2);
        // The gradient is placed in the wisp's own squashed space.
        cairo_save(s.cr);
        cairo_translate(s.cr, u, wv);
        // Scaled by (rx, ry), the unit circle and its radial gradient become an ellipse rx wide
        // and ry tall; the save and restore keep that scale away from later drawing.
        cairo_scale(s.cr, rx, ry);
        cairo_arc(s.cr, 0, 0, 1, 0, 2 * kPi);
        fillWith(s.cr, radialGradient(0, 0, 0, 0, 0, 1,
                                      {{0, c.r, c.g, c.b, density * 0.6}, {1, c.r, c.g, c.b, 0}}));
        cairo_restore(s.cr);
    }
}

// A palette picked from at random; it must hold at least one colour, since pickColour takes the
// draw modulo its size.
struct Foliage {
    std::vector<Colour> colours;
};

Colour pickColour(Scene& s, const Foliage& f)
{
    size_t i = size_t(nextU64(s.rng) % f.colours.size());
    return f.colours[i];
}

// One deciduous crown of dabs around (u, v); haze 0 = near, 1 = lost in the haze.
void paintCrown(Scene& s, double u, double v, double rx, double ry, const Foliage& f, double haze, int dabs,
                double dabSize)
{
    // Unit vector from the crown centre toward the sun; the 1e-6 floor keeps a crown centred on
    // the sun from dividing by zero.
    double sunDx = s.sunU - u, sunDy = s.sunV - v;
    double sunLen = std::max(1e-6, std::hypot(sunDx, sunDy));
    sunDx /= sunLen;
    sunDy /= sunLen;
    for (int i = 0; i < dabs; ++i) {
        double a = uniform(s.rng, 0, 2 * kPi);
        // The square root spreads the dabs evenly over the disc's area rather than crowding the
        // centre.
        double d = std::sqrt(uniform(s.rng));
        double ox = std::cos(a) * d, oy = std::sin(a) * d;
        // Dabs on the sun's side are brighter, lower dabs (positive oy) darker, plus a small
        // jitter. With the sun straight above, a dab at the top edge gets 0.78 + 0.35 + 0.18 =
        // 1.31 and one at the bottom edge 0.78 - 0.35 - 0.18 = 0.25.
        double light = 0.78 + 0.35 * (ox * sunDx + oy * sunDy) - 0.18 * oy + uniform(s.rng, -0.1, 0.1);
        Colour c = shade(pickColour(s, f), light);
        c = mix(c, s.haze, haze);
        double rad = dabSize * uniform(s.rng, 0.55, 1.25);
        double angle = uniform(s.rng, 0, kPi);
        double squash = uniform(s.rng, 0.6, 1.0);
        ovalPath(s.cr, u + ox * rx, v + oy * ry, rad, rad * squash, angle);
        setColour(s.cr, c, uniform(s.rng, 0.7, 0.95));
        cairo_fill(s.cr);
    }
}

// The two sides are cubic curves from a base width wide to a top 0.24 x width wide, shifted
// sideways by lean at the top.
void paintTrunk(Scene& s, double u, double vBase, double height, double width, const Colour& c, double lean)
{
    cairo_new_path(s.cr);
    cairo_move_to(s.cr, u - width / 2, vBase);
    cairo_curve_to(s.cr, u - width * 0.4, vBase - height * 0.5, u + lean - width * 0.2, vBase - height * 0.8,
                   u + lean - width * 0.12, vBase - height);
    cairo_line_to(s.cr, u + lean + width * 0.12, vBase - height);
    cairo_curve_to(s.cr, u + lean + width * 0.2, vBase - height * 0.8, u + width * 0.4, vBase - height * 0.5,
                   u + width / 2, vBase);
    cairo_close_path(s.cr);
    setColour(s.cr, c);
    cairo_fill(s.cr);
}

// A full tree: a trunk that forks into one limb per crown lobe, then the lobes of foliage over
// the limbs' ends, so that only the lower limbs show through.
void paintTree(Scene& s, double u, double vBase, double height, const Foliage& f, double haze,
               const Colour& bark)
{
    // The trunk is 6% of the height wide and stops at 60% of it, under the crown centre at 68%.
    double width = height * 0.06;
    double lean = uniform(s.rng, -0.05, 0.05) * height;
    Colour b = mix(bark, s.haze, haze);
    paintTrunk(s, u, vBase, height * 0.6, width, b, lean * 0.65);
    // Five lobes plus int(4 x draw) more.
    int lobes = 5 + int(uniform(s.rng) * 4);
    double crownV = vBase - height * 0.68;
    struct Lobe {
        double u, v, r;
    };
    std::vector<Lobe> list;
    for (int i = 0; i < lobes; ++i) {
        // Angles spread over a half turn: the first lobe sits to the left of the trunk, the last
        // to the right, and sin lifts the middle ones highest.
        double a = (double(i) + uniform(s.rng, -0.3, 0.3)) / lobes * kPi;
        Lobe lobe;
        lobe.u = u + lean - std::cos(a) * height * uniform(s.rng, 0.18, 0.3);
        lobe.v = crownV - std::sin(a) * height * uniform(s.rng, 0.08, 0.22) + height * 0.06;
        lobe.r = height * uniform(s.rng, 0.13, 0.2);
        list.push_back(lobe);
    }
    // A larger lobe is added last, straight over the leaning top, to close the crown.
    Lobe top;
    top.u = u + lean;
    top.v = crownV - height * 0.12;
    top.r = height * 0.22;
    list.push_back(top);
    // Limbs leave the trunk at staggered heights, the lower lobes from lower down, and taper.
    cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
    for (const Lobe& lobe : list) {
        // Higher lobes get limbs leaving higher up: startV lies between 30% and 55% of the height
        // above the base, plus a small jitter.
        double rise = std::clamp((vBase - lobe.v) / height, 0.0, 1.0);
        double startV = vBase - height * (0.3 + 0.25 * rise) + uniform(s.rng, -0.03, 0.03) * height;
        double startU = u + lean * 0.5 * (vBase - startV) / (height * 0.45);
        // Each limb is a quadratic curve drawn as three straight pieces of falling width (0.55,
        // 0.41 and 0.27 of the trunk width); the round caps hide the joins.
        for (int k = 0; k < 3; ++k) {
            double t0 = k / 3.0, t1 = (k + 1) / 3.0;
            auto at = [&](double t, double& pu, double& pv) {
                double cu = startU + (lobe.u - startU) * 0.2, cv = lobe.v + (startV - lobe.v) * 0.35;
                pu = (1 - t) * (1 - t) * startU + 2 * (1 - t) * t * cu + t * t * lobe.u;
                pv = (1 - t) * (1 - t) * startV + 2 * (1 - t) * t * cv + t * t * lobe.v;
            };
            double u0, v0, u1, v1;
            at(t0, u0, v0);
            at(t1, u1, v1);
            cairo_move_to(s.cr, u0, v0);
            cairo_line_to(s.cr, u1, v1);
            setColour(s.cr, b);
            cairo_set_line_width(s.cr, width * (0.55 - 0.14 * k));
            cairo_stroke(s.cr);
        }
    }
    // Shadowed foliage first, then the lit lobes over it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Lobe& lobe : list) {
            double r = lobe.r * (pass == 0 ? 1.05 : 0.92);
            double dab = std::max(0.09, r * 0.085);
            // The dab size grows with the lobe, so above r of about 1.06 the count is fixed: (1 /
            // 0.085)^2 is about 138, giving 124 shaded dabs and 221 lit ones per lobe; smaller
            // lobes use 0.09-unit dabs and fewer of them, never under 12.
            int dabs = int(std::clamp((r / dab) * (r / dab) * (pass == 0 ? 0.9 : 1.6), 12.0, 900.0));
            Foliage shaded = f;
            if (pass == 0)
                for (Colour& c : shaded.colours)
                    c = shade(c, 0.62);
            // The lit pass is shrunk to 0.92 r and moved 0.12 r toward the sun's side and 0.1 r
            // up, so the shaded dabs of pass 0 show on the far side and underneath.
            double ou = pass == 0 ? 0.0 : (s.sunU > lobe.u ? 0.12 : -0.12) * r;
            paintCrown(s, lobe.u + ou, lobe.v - (pass == 0 ? 0.0 : 0.1 * r), r, r * 0.82, shaded, haze, dabs,
                       dab);
        }
    }
}

// A continuous band of far woodland along a ridge: an uneven canopy of small dabs.
void paintCanopy(Scene& s, const Ridge& r, double u0, double u1, double height, const Foliage& f, double haze,
                 uint32_t seed)
{
    // Columns every 0.12 units: a run from -2 to 186 is about 1567 columns, each drawing its own
    // stack of dabs.
    for (double u = u0; u < u1; u += 0.12) {
        double shape = 0.5 + 0.32 * fractalNoise(u * 0.45, 0.5, 3, seed) +
                       0.22 * std::fabs(valueNoise(u * 2.2, 1.5, seed + 3));
        // Two noise scales give the canopy both broad swells and small bumps; the clamp keeps
        // every column between 15% and 120% of the height.
        double crown = height * std::clamp(shape, 0.15, 1.2);
        double base = r.at(u) + height * 0.35;
        // The dab count grows with the column's height: height 2.2 and shape 0.5 give a crown of
        // 1.1, and int((1.1 + 0.77) x 2.4) + 2 = 6 dabs.
        int dabs = int((crown + height * 0.35) * 2.4) + 2;
        for (int i = 0; i < dabs; ++i) {
            double t = uniform(s.rng); // 0 at the foot of the wood, 1 at its top
            double v = base - (crown + height * 0.35) * t;
            double light = 0.55 + 0.6 * t + uniform(s.rng, -0.12, 0.12);
            Colour c = mix(shade(pickColour(s, f), light), s.haze, haze * (1.0 - 0.3 * t));
            double rad = height * uniform(s.rng, 0.05, 0.12);
            cairo_arc(s.cr, u + uniform(s.rng, -0.15, 0.15), v, rad, 0, 2 * kPi);
            // Dabs in the lowest 15% of the column fade in (0.6 at the foot to about 0.99 at t =
            // 0.15), so the wood melts into the land below.
            setColour(s.cr, c, uniform(s.rng, 0.55, 0.9) * (t < 0.15 ? 0.6 + t * 2.6 : 1.0));
            cairo_fill(s.cr);
        }
    }
}

// A wooded hillside: small dabs of foliage over the whole slope under a ridge, lit at the crest
// and sinking into shade and mist toward the foot.
void paintWoodedSlope(Scene& s, const Ridge& r, double depth, const Foliage& f, double haze, double dab,
                      double mistToFoot)
{
    // The count fills the slope's area with dabs of the given size: depth 7 and dab 0.38 give
    // int(184 x 7 / 0.1444 x 0.9) = 8027 dabs.
    int dabs = int(kUnitsW * depth / (dab * dab) * 0.9);
    for (int i = 0; i < dabs; ++i) {
        double u = uniform(s.rng, -1, kUnitsW + 1);
        double t = std::pow(uniform(s.rng), 1.4); // more dabs near the crest
        double v = r.at(u) + t * depth - dab * 0.3;
        double light = 1.05 - 0.55 * t + uniform(s.rng, -0.12, 0.12);
        // Haze grows toward the foot by mistToFoot and is capped at 1, full haze colour.
        Colour c = mix(shade(pickColour(s, f), light), s.haze, std::min(1.0, haze + mistToFoot * t));
        double rad = dab * uniform(s.rng, 0.6, 1.2);
        ovalPath(s.cr, u, v, rad, rad * 0.85);
        setColour(s.cr, c, uniform(s.rng, 0.5, 0.85));
        cairo_fill(s.cr);
    }
}

void paintConifer(Scene& s, double u, double vBase, double height, const Colour& c, double haze)
{
    Colour base = mix(c, s.haze, haze);
    // Nine triangles from bottom to top, each narrower than the one below; the 0.08 keeps the top
    // tier from shrinking to nothing.
    int tiers = 9;
    for (int i = 0; i < tiers; ++i) {
        double t = double(i) / tiers;
        double v = vBase - height * (0.12 + 0.88 * t);
        double w = height * 0.2 * (1.0 - t) + 0.08;
        cairo_new_path(s.cr);
        cairo_move_to(s.cr, u - w, v + height * 0.1);
        cairo_line_to(s.cr, u, v - height * 0.05);
        cairo_line_to(s.cr, u + w, v + height * 0.1);
        cairo_close_path(s.cr);
        setColour(s.cr, shade(base, uniform(s.rng, 0.85, 1.1)), 0.95);
        cairo_fill(s.cr);
    }
}

// A forest edge along a ridge: trees whose bases follow the ridge, far ones smaller.
void paintForest(Scene& s, const Ridge& r, double u0, double u1, double step, double height, const Foliage& f,
                 double haze, const Colour& bark, double coniferShare, const Colour& conifer)
{
    // The step is jittered between half and 1.3 times its size, so the trees are neither evenly
    // spaced nor of a fixed count.
    for (double u = u0; u < u1; u += step * uniform(s.rng, 0.5, 1.3)) {
        double h = height * uniform(s.rng, 0.7, 1.25);
        // Bases sit up to a quarter of the tree's height below the ridge, so trees stand in front
        // of one another.
        double v = r.at(u) + uniform(s.rng, 0.0, height * 0.25);
        if (uniform(s.rng) < coniferShare)
            paintConifer(s, u, v, h * 1.2, conifer, haze);
        else
            paintTree(s, u, v, h, f, haze, bark);
    }
}

void paintGrass(Scene& s, double v0, double v1, int count, const std::vector<Colour>& colours)
{
    cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < count; ++i) {
        double u = uniform(s.rng, 0, kUnitsW);
        double v = uniform(s.rng, v0, v1);
        // t runs 0 at v0 to 1 at v1: blades lower in the picture are longer (up to 2 units) and
        // thicker (0.06 to 0.16 units), as if nearer.
        double t = (v - v0) / (v1 - v0);
        double len = 0.4 + 1.6 * t * uniform(s.rng, 0.5, 1.0);
        double bend = uniform(s.rng, -0.6, 0.6) * len;
        cairo_move_to(s.cr, u, v);
        cairo_curve_to(s.cr, u, v - len * 0.5, u + bend * 0.5, v - len * 0.8, u + bend, v - len);
        // colours must be non-empty: the draw is taken modulo its size.
        Colour c = colours[size_t(nextU64(s.rng) % colours.size())];
        setColour(s.cr, shade(c, uniform(s.rng, 0.8, 1.2)), uniform(s.rng, 0.5, 0.9));
        cairo_set_line_width(s.cr, 0.06 + 0.1 * t);
        cairo_stroke(s.cr);
    }
}

// Fallen leaves on the ground: small tilted ovals, nearer ones bigger.
void paintFallenLeaves(Scene& s, double v0, double v1, int count, const Foliage& f)
{
    for (int i = 0; i < count; ++i) {
        double u = uniform(s.rng, 0, kUnitsW);
        double v = uniform(s.rng, v0, v1);
        double t = (v - v0) / (v1 - v0);
        // Leaves grow from 0.12 units at v0 to 0.47 at v1.
        double size = 0.12 + 0.35 * t;
        ovalPath(s.cr, u, v, size, size * 0.45, uniform(s.rng, 0, kPi));
        setColour(s.cr, shade(pickColour(s, f), uniform(s.rng, 0.75, 1.15)), 0.85);
        cairo_fill(s.cr);
    }
}

// Water below vWater: the picture above it mirrored, darkened, smeared sideways, with ripples.
void paintReflection(Scene& s, double vWater, double vEnd, const Colour& tint)
{
    // Pixels per unit down, 12.8; vWater 50.5 puts the waterline at row 646, and an end below the
    // picture is cut to row 1024.
    double px = kHeight / kUnitsH;
    int waterRow = int(vWater * px);
    int endRow = std::min(kHeight, int(vEnd * px));
    // The flush before reading the pixels and the mark_dirty after writing them keep cairo's view
    // of the surface in step with the direct byte access.
    cairo_surface_flush(s.surface);
    // A softened copy at half resolution to mirror from.
    cairo_surface_t* copy = newSurface(kWidth / 2, kHeight / 2);
    {
        cairo_t* cc = cairo_create(copy);
        cairo_scale(cc, 0.5, 0.5);
        cairo_set_source_surface(cc, s.surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cc), CAIRO_FILTER_GOOD);
        cairo_paint(cc);
        cairo_destroy(cc);
    }
    blurSurface(copy, 1.5);
    int copyStride = cairo_image_surface_get_stride(copy);
    unsigned char* src = cairo_image_surface_get_data(copy);
    unsigned char* dst = cairo_image_surface_get_data(s.surface);
    int stride = cairo_image_surface_get_stride(s.surface);
    for (int y = waterRow; y < endRow; ++y) {
        // Rows are mirrored about the waterline and stretched by 10/9: nine rows below it read
        // eleven rows above it. Rows past the top read row 0.
        int mirror = waterRow - (y - waterRow) * 10 / 9 - 1;
        if (mirror < 0)
            mirror = 0;
        double depth = double(y - waterRow) / double(std::max(1, endRow - waterRow));
        // One sideways shift per row that grows with depth, then a per-pixel shift; the separate
        // noise seeds keep the wobble, the shift and the ripple unrelated.
        double wobble = 6.0 * valueNoise(0.0, y * 0.35, 77) * (0.3 + depth);
        for (int x = 0; x < kWidth; ++x) {
            int sx = std::clamp(x + int(wobble + 3.0 * valueNoise(x * 0.02, y * 0.5, 78)), 0, kWidth - 1);
            // The copy is half size, so row and column are halved to read it.
            const unsigned char* sp = src + size_t(mirror / 2) * size_t(copyStride) + size_t(sx / 2) * 4;
            unsigned char* dp = dst + size_t(y) * size_t(stride) + size_t(x) * 4;
            // The water darkens from 0.78 at the waterline to 0.53 at the end, each channel varies
            // by up to 8% with the ripple noise, and the result is 75% mirror, 25% tint.
            double k = 0.78 - 0.25 * depth;
            double ripple = 1.0 + 0.08 * valueNoise(x * 0.015, y * 0.9, 79);
            // Bytes 0, 1 and 2 are taken as blue, green and red, as cairo's ARGB32 pixels lie in
            // memory on little-endian machines; alpha is set to 255 so the water is opaque.
            double b = sp[0] * k * ripple * (1 - 0.25) + tint.b * 255 * 0.25;
            double g = sp[1] * k * ripple * (1 - 0.25) + tint.g * 255 * 0.25;
            double r = sp[2] * k * ripple * (1 - 0.25) + tint.r * 255 * 0.25;
            dp[0] = static_cast<unsigned char>(std::clamp(b, 0.0, 255.0));
            dp[1] = static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
            dp[2] = static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
            dp[3] = 255;
        }
    }
    cairo_surface_mark_dirty(s.surface);
    cairo_surface_destroy(copy);
    // Bright ripple lines where the sky shows in the water.
    cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_ROUND);
    // Drawn through the context after the pixel pass, so the lines lie on top of the reflection.
    for (int i = 0; i < 260; ++i) {
        double v = uniform(s.rng, vWater + 0.3, vEnd);
        double t = (v - vWater) / (vEnd - vWater);
        double u = uniform(s.rng, 0, kUnitsW);
        double len = uniform(s.rng, 0.8, 4.0) * (0.5 + t);
        cairo_move_to(s.cr, u - len / 2, v);
        cairo_line_to(s.cr, u + len / 2, v);
        setColour(s.cr, rgb(0xFFF1D6), uniform(s.rng, 0.06, 0.22));
        cairo_set_line_width(s.cr, 0.05 + 0.08 * t);
        cairo_stroke(s.cr);
    }
}

// Canvas grain, a gentle vignette toward the visible edges, then full opacity. Returns the
// finished picture (the caller owns it).
cairo_surface_t* finishScene(Scene& s, uint32_t seed)
{
    // The context is destroyed first so all drawing reaches the surface before its bytes are
    // changed; the Scene has no context afterwards.
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_flush(s.surface);
    unsigned char* data = cairo_image_surface_get_data(s.surface);
    int stride = cairo_image_surface_get_stride(s.surface);
    for (int y = 0; y < kHeight; ++y) {
        double vy = (y + 0.5) / kHeight * 2.0 - 1.0;
        for (int x = 0; x < kWidth; ++x) {
            // The horizontal distance is scaled by 0.75, so the darkening reaches less far in from
            // the sides: the centre keeps full brightness, and at a corner 0.5625 + 0.9 is capped
            // at 1, leaving 0.78.
            double vx = ((x + 0.5) / kWidth * 2.0 - 1.0) * 0.75;
            double vignette = 1.0 - 0.22 * std::pow(std::min(1.0, vx * vx + vy * vy * 0.9), 1.6);
            // Two noise scales, fine and coarse, weighted 0.035 and 0.025.
            double grain = 1.0 + 0.035 * valueNoise(x * 0.45, y * 0.45, seed) +
                           0.025 * valueNoise(x * 0.06, y * 0.11, seed + 1);
            double k = vignette * grain;
            unsigned char* p = data + size_t(y) * size_t(stride) + size_t(x) * 4;
            // All three colour channels are scaled alike and clamped, and alpha is forced to 255,
            // so the picture is opaque.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(std::clamp(p[c] * k, 0.0, 255.0));
            p[3] = 255;
        }
    }
    cairo_surface_mark_dirty(s.surface);
    return s.surface;
}

// fon1: a golden evening over wooded hills; the low sun behind the middle ridge.
cairo_surface_t* paintGoldenEvening()
{
    // Layers go from sky to foreground; each later call paints over the earlier ones, so moving a
    // call changes what covers what as well as every later random draw.
    Scene s = beginScene(101, 104, 37, rgb(0xF2C48D));
    paintSky(s, {{0.0, 0x2E3A6B}, {0.22, 0x6B5C8E}, {0.45, 0xD98A6A}, {0.62, 0xF6C27D}, {0.75, 0xFFE2A8}},
             52);
    paintGlow(s, s.sunU, s.sunV, 70, rgb(0xFFB35C), 0.55);
    paintClouds(s, 22, 6, 30, rgb(0xFFC48A), rgb(0x8A6A9A), 0.85, 5.0);
    paintSun(s, 3.4, rgb(0xFFE9A8));
    // Two smaller, stronger glows over the sun disc brighten its core and the sky right around it.
    paintGlow(s, s.sunU, s.sunV, 26, rgb(0xFFF0C0), 0.55);
    paintGlow(s, s.sunU, s.sunV, 9, rgb(0xFFFFF0), 0.6);

    Ridge far = makeRidge(40, 8, 0.045, 11, 5, 0.25);
    paintLand(s, far, rgb(0xB99AB0), rgb(0xD8B4A4), 14, 0.3);
    paintMist(s, 44, 5, rgb(0xFFD9A8), 0.55);

    Ridge mid = makeRidge(47, 6, 0.07, 12);
    paintLand(s, mid, rgb(0x9E6A62), rgb(0xB8846A), 12, 0.6);
    Foliage distant{{rgb(0xC2703E), rgb(0xD39A4F), rgb(0xA5563F), rgb(0x8E7A4A), rgb(0xE0B060)}};
    paintWoodedSlope(s, mid, 9, distant, 0.42, 0.45, 0.35);
    paintCanopy(s, mid, -2, kUnitsW + 2, 2.2, distant, 0.4, 41);
    paintMist(s, 51, 4, rgb(0xFFD2A0), 0.5);

    Ridge near = makeRidge(56, 4, 0.05, 13);
    paintLand(s, near, rgb(0x8C5A34), rgb(0x6A3F22), 10, 0.8);
    Foliage autumn{{rgb(0xE07A1F), rgb(0xC8471E), rgb(0xF2B233), rgb(0x9E2A1E), rgb(0xD99A3A), rgb(0x7D8A2E),
                    rgb(0xF5C95A)}};
    paintWoodedSlope(s, near, 7, autumn, 0.12, 0.38, 0.0);
    // The sides get dense, taller trees with a few conifers; the middle 60..132 gets sparser,
    // smaller trees and no conifers.
    paintForest(s, near, -2, 60, 1.6, 5.5, autumn, 0.12, rgb(0x3A2418), 0.1, rgb(0x2F4A34));
    paintForest(s, near, 132, kUnitsW + 2, 1.6, 5.5, autumn, 0.12, rgb(0x3A2418), 0.1, rgb(0x2F4A34));
    paintCanopy(s, near, -2, kUnitsW + 2, 3.2, autumn, 0.2, 42);
    paintForest(s, near, 60, 132, 6.5, 4.5, autumn, 0.15, rgb(0x3A2418), 0.0, rgb(0x2F4A34));
    paintCanopy(s, near, -2, kUnitsW + 2, 1.6, autumn, 0.1, 52);
    paintMist(s, 60, 3, rgb(0xFFD7A6), 0.25);

    // Meadow sloping toward the viewer, lit gold, with a path of light.
    Ridge meadow = makeRidge(63, 2.0, 0.03, 14, 3);
    paintLand(s, meadow, rgb(0xD9A04A), rgb(0x7A4E22), 18, 1.0);
    paintGlow(s, s.sunU, 64, 40, rgb(0xFFC870), 0.35);
    paintGrass(s, 63, 81, 9000, {rgb(0xE8B55A), rgb(0xC98A3A), rgb(0x9A6A2A), rgb(0xF2CF7A), rgb(0x7A6A2A)});
    paintFallenLeaves(s, 64, 81, 1400, autumn);
    // Two big framing trees, near the sides of a 16:10 view.
    Foliage bright{{rgb(0xF08A24), rgb(0xE05A1E), rgb(0xF7C03A), rgb(0xB8321C), rgb(0xFFD766)}};
    // Big framing trees, painted last among the trees so nothing else covers them.
    paintTree(s, 38, 70, 44, bright, 0.0, rgb(0x2A1A12));
    paintTree(s, 158, 72, 48, bright, 0.0, rgb(0x2A1A12));
    paintTree(s, 22, 74, 40, bright, 0.05, rgb(0x2A1A12));
    return finishScene(s, 201);
}

// fon2: a misty morning by a lake; birches and maples on the far shore, their reflection.
cairo_surface_t* paintMistyLake()
{
    Scene s = beginScene(102, 70, 18, rgb(0xE6DCCB));
    paintSky(s, {{0.0, 0x6F8DB4}, {0.35, 0xA9B9C9}, {0.7, 0xE9DCC4}, {1.0, 0xF3E2C2}}, 46);
    paintGlow(s, s.sunU, s.sunV, 60, rgb(0xFFE7B8), 0.6);
    paintClouds(s, 18, 4, 26, rgb(0xFFF2DC), rgb(0x9AA6B8), 0.7, 7.0);
    paintSun(s, 2.4, rgb(0xFFF4D2));

    Ridge far = makeRidge(38, 8, 0.035, 21, 5, 0.4);
    paintLand(s, far, rgb(0xA3ABBA), rgb(0xC3C4C4), 10, 0.2);
    paintMist(s, 40, 4, rgb(0xEFE6D8), 0.65);
    Ridge mid = makeRidge(43, 3.5, 0.06, 22);
    paintLand(s, mid, rgb(0x8E8F8A), rgb(0xA8A294), 6, 0.4);
    Foliage distant{{rgb(0xC99A52), rgb(0xB57A4A), rgb(0x9C8F5A), rgb(0xD6B66A), rgb(0x7E7E5E)}};
    paintWoodedSlope(s, mid, 5, distant, 0.5, 0.35, 0.3);
    paintCanopy(s, mid, -2, kUnitsW + 2, 2.0, distant, 0.45, 43);
    paintMist(s, 45.5, 3, rgb(0xF2EADC), 0.6);

    // The far shore: a line of trees right at the water.
    Ridge shore = makeRidge(49.5, 1.0, 0.08, 23, 3);
    paintLand(s, shore, rgb(0x6E5A40), rgb(0x5A4A36), 3, 0.5);
    Foliage shoreTrees{{rgb(0xF2C23A), rgb(0xE8A82E), rgb(0xD8662A), rgb(0xB8401E), rgb(0xF6D66A),
                        rgb(0x9A9A3A), rgb(0xE88A2A)}};
    paintCanopy(s, shore, -2, kUnitsW + 2, 4.5, shoreTrees, 0.2, 44);
    paintForest(s, shore, -2, kUnitsW + 2, 4.2, 6.0, shoreTrees, 0.18, rgb(0x3A3028), 0.3, rgb(0x34493E));
    paintCanopy(s, shore, -2, kUnitsW + 2, 2.2, shoreTrees, 0.15, 54);
    // Birches in a few groves: slender white trunks with dark marks, narrow golden crowns of
    // small dabs hanging from the upper trunk, and young trees among the old.
    Foliage birch{{rgb(0xF6D54A), rgb(0xEEC03A), rgb(0xFFE27A), rgb(0xD9A62E), rgb(0xB8B040)}};
    // Grove centres in units; each grove gets 2 + int(3 x draw) birches spread 4.5 units either
    // way of its centre.
    const double groves[] = {28, 52, 71, 98, 121, 147, 163};
    for (double grove : groves) {
        int trees = 2 + int(uniform(s.rng) * 3);
        for (int i = 0; i < trees; ++i) {
            double u = grove + uniform(s.rng, -4.5, 4.5);
            double h = uniform(s.rng, 6, 12.5);
            double v = shore.at(u) + 0.6;
            double lean = uniform(s.rng, -0.5, 0.5);
            paintTrunk(s, u, v, h * 0.92, 0.32 + h * 0.012, rgb(0xEDE6DA), lean);
            // Seven dark bark marks, each following the trunk's lean at its height.
            for (int k = 0; k < 7; ++k) {
                double mv = v - uniform(s.rng, 0.4, h * 0.85);
                double mu = u + lean * (v - mv) / h;
                cairo_rectangle(s.cr, mu - 0.17, mv, uniform(s.rng, 0.15, 0.34), 0.07);
                setColour(s.cr, rgb(0x2A2420), 0.8);
                cairo_fill(s.cr);
            }
            // Taller birches get more clumps of crown, each placed between 45% of the height and
            // the top.
            int clumps = 4 + int(h / 3);
            for (int k = 0; k < clumps; ++k) {
                double t = uniform(s.rng, 0.45, 1.0);
                paintCrown(s, u + lean * t + uniform(s.rng, -1.1, 1.1), v - h * t, 1.0, 1.5, birch, 0.1, 45,
                           0.22);
            }
        }
    }
    paintMist(s, 49.5, 2.2, rgb(0xF4EEE2), 0.45);
    // Must follow everything above the water and precede the near bank: it copies the surface as
    // it stands and mirrors the rows above v = 50.5 into all rows below.
    paintReflection(s, 50.5, kUnitsH + 1, rgb(0x8FA3B5));
    paintMist(s, 51.5, 1.5, rgb(0xF4EEE2), 0.5);
    // Near bank with reeds and grass at the bottom.
    Ridge bank = makeRidge(73, 2.5, 0.04, 24, 3);
    paintLand(s, bank, rgb(0x6E6A3A), rgb(0x3E3A22), 8, 1.0);
    paintGrass(s, 71, 81, 6000, {rgb(0xC9A24A), rgb(0x9A8A3A), rgb(0x7A6A2A), rgb(0xE0C070), rgb(0x5E6A32)});
    Foliage fallen{{rgb(0xE8A82E), rgb(0xD8662A), rgb(0xB8401E), rgb(0xF2C23A)}};
    paintFallenLeaves(s, 72, 81, 600, fallen);
    // A maple leaning in from the right.
    Foliage maple{{rgb(0xD8401E), rgb(0xB8281A), rgb(0xF07A2A), rgb(0xF2A83A), rgb(0x9A1E16)}};
    paintTree(s, 150, 76, 50, maple, 0.0, rgb(0x2A201A));
    paintTree(s, 30, 78, 38, shoreTrees, 0.0, rgb(0x2A201A));
    return finishScene(s, 202);
}

// fon3: dusk over a crimson valley; a river catching the last light, a crescent moon.
cairo_surface_t* paintCrimsonDusk()
{
    Scene s = beginScene(103, 84, 46, rgb(0xC77A78));
    paintSky(s, {{0.0, 0x141A3A}, {0.3, 0x3D2A5C}, {0.58, 0x9C3F5E}, {0.8, 0xE8744A}, {1.0, 0xFFB45E}}, 50);
    // Stars and the moon in the dark upper sky.
    for (int i = 0; i < 160; ++i) {
        // Multiplying two draws crowds the stars toward the top, and their opacity falls to zero
        // at v = 24.
        double u = uniform(s.rng, 0, kUnitsW), v = uniform(s.rng, 0, 22) * uniform(s.rng, 0.3, 1.0);
        double r = uniform(s.rng, 0.04, 0.12);
        cairo_arc(s.cr, u, v, r, 0, 2 * kPi);
        setColour(s.cr, rgb(0xFFF4E0), uniform(s.rng, 0.3, 0.9) * (1.0 - v / 24.0));
        cairo_fill(s.cr);
    }
    paintGlow(s, 124, 12, 12, rgb(0xFFF0D0), 0.3);
    // The crescent is cut in a group: a disc is filled, an offset smaller disc is cleared from it,
    // and only the remaining sliver is painted onto the sky, so the CLEAR does not erase the sky.
    cairo_push_group(s.cr);
    cairo_arc(s.cr, 124, 12, 2.6, 0, 2 * kPi);
    setColour(s.cr, rgb(0xFFF2D4));
    cairo_fill(s.cr);
    cairo_set_operator(s.cr, CAIRO_OPERATOR_CLEAR);
    cairo_arc(s.cr, 125.3, 11.0, 2.35, 0, 2 * kPi);
    cairo_fill(s.cr);
    cairo_set_operator(s.cr, CAIRO_OPERATOR_OVER);
    cairo_pop_group_to_source(s.cr);
    cairo_paint(s.cr);
    paintGlow(s, s.sunU, s.sunV, 80, rgb(0xFF8A4A), 0.55);
    paintClouds(s, 16, 20, 40, rgb(0xFF9A6A), rgb(0x4A2A55), 0.9, 4.0);

    Ridge far = makeRidge(40, 9, 0.04, 31, 5, 0.25);
    paintLand(s, far, rgb(0x7A4A6E), rgb(0x9A5A6E), 14, 0.3);
    paintMist(s, 45, 4, rgb(0xE88A7A), 0.45);
    Ridge mid = makeRidge(48, 5, 0.06, 32);
    paintLand(s, mid, rgb(0x6A2E44), rgb(0x5A2438), 12, 0.6);
    Foliage dusky{{rgb(0xA8322E), rgb(0x8A2430), rgb(0xC8503A), rgb(0x6A2A3A), rgb(0xD8783E)}};
    paintWoodedSlope(s, mid, 8, dusky, 0.35, 0.45, 0.3);
    paintCanopy(s, mid, -2, kUnitsW + 2, 2.6, dusky, 0.35, 45);
    paintMist(s, 52, 3.5, rgb(0xF0967A), 0.4);

    // The valley floor with a river winding toward the viewer.
    Ridge floor = makeRidge(56, 1.5, 0.05, 33, 3);
    paintLand(s, floor, rgb(0x4A1E2A), rgb(0x2E1420), 25, 0.8);
    // The river narrows to 1.5 units at v = 56.5 and widens to 22 units past the bottom edge, its
    // sides curving the opposite ways.
    cairo_new_path(s.cr);
    cairo_move_to(s.cr, 86, 56.5);
    cairo_curve_to(s.cr, 80, 60, 98, 63, 92, 68);
    cairo_curve_to(s.cr, 86, 73, 70, 76, 74, 82);
    cairo_line_to(s.cr, 96, 82);
    cairo_curve_to(s.cr, 94, 76, 104, 72, 100, 67);
    cairo_curve_to(s.cr, 96, 62, 88, 60, 87.5, 56.5);
    cairo_close_path(s.cr);
    fillWith(s.cr, linearGradient(0, 56, 0, 82,
                                  {{0, 1.0, 0.78, 0.45}, {0.5, 0.95, 0.5, 0.35}, {1, 0.55, 0.25, 0.35}}));
    Foliage crimson{
        {rgb(0xC8281E), rgb(0xE0482A), rgb(0x9A1A1E), rgb(0xF0783A), rgb(0xF2A040), rgb(0x701826)}};
    // Canopies and forests stop short of the river on either side so the water stays open.
    paintCanopy(s, floor, -2, 80, 3.5, crimson, 0.25, 46);
    paintCanopy(s, floor, 102, kUnitsW + 2, 3.5, crimson, 0.25, 47);
    paintForest(s, floor, -2, 78, 3.2, 7.0, crimson, 0.15, rgb(0x1E0E14), 0.15, rgb(0x1E2A2A));
    paintForest(s, floor, 104, kUnitsW + 2, 3.2, 7.0, crimson, 0.15, rgb(0x1E0E14), 0.15, rgb(0x1E2A2A));
    paintCanopy(s, floor, -2, 81, 2.2, crimson, 0.1, 56);
    paintCanopy(s, floor, 101, kUnitsW + 2, 2.2, crimson, 0.1, 57);
    paintMist(s, 60, 3, rgb(0xF08A6A), 0.25);
    paintGrass(s, 66, 81, 5000, {rgb(0x6A2A2A), rgb(0x8A3A2A), rgb(0x4A1A22), rgb(0xA8583A)});
    paintFallenLeaves(s, 66, 81, 900, crimson);
    // Foreground trees catching the afterglow on their sun side.
    paintTree(s, 44, 76, 46, crimson, 0.0, rgb(0x160A0E));
    paintTree(s, 146, 78, 52, crimson, 0.0, rgb(0x160A0E));
    paintTree(s, 168, 74, 40, dusky, 0.0, rgb(0x160A0E));
    return finishScene(s, 203);
}

} // namespace

// Index 1 and 2 choose their scenes; any other index, 3 included, gives the crimson dusk.
cairo_surface_t* paintBackground(int index)
{
    switch (index) {
    case 1:
        return paintGoldenEvening();
    case 2:
        return paintMistyLake();
    default:
        return paintCrimsonDusk();
    }
}
