// Drawing helpers of the content generator: Cairo surfaces, PNG bytes, a Gaussian-like blur,
// text through fontconfig, a seeded random source and smooth value noise. Everything here is
// deterministic: the random source is our own, never the runtime's rand().
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A small, fast, seeded generator (SplitMix64); identical output on every run and platform.
struct Rng {
    uint64_t state = 0;
};
Rng makeRng(uint64_t seed);
uint64_t nextU64(Rng& rng);
double uniform(Rng& rng);                          // [0, 1)
double uniform(Rng& rng, double low, double high); // [low, high)
double gaussian(Rng& rng);                         // mean 0, deviation 1 (sum of uniforms)

// Smooth noise in about [-1, 1], lattice spacing 1, chosen by seed.
double valueNoise(double x, double y, uint32_t seed);
double fractalNoise(double x, double y, int octaves, uint32_t seed);

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};
Colour rgb(int hex, double alpha = 1.0); // 0xRRGGBB
Colour mix(const Colour& a, const Colour& b, double t);
Colour shade(const Colour& c, double factor); // multiplies r, g, b
void setColour(cairo_t* cr, const Colour& c);
void setColour(cairo_t* cr, const Colour& c, double alpha);

// ARGB32 surface cleared to transparent black.
cairo_surface_t* newSurface(int width, int height);
// A8 surface cleared to zero coverage (masks and shadows).
cairo_surface_t* newMask(int width, int height);

// The raw pixels of an image surface, flushed for direct access. Whoever writes through data
// calls cairo_surface_mark_dirty afterwards. The surface keeps ownership.
struct Pixels {
    unsigned char* data = nullptr;
    int width = 0, height = 0;
    int stride = 0; // bytes from one row to the next
};
Pixels pixelsOf(cairo_surface_t* surface);
// The alpha of texel (x, y) of an ARGB32 surface's pixels, 0 for clear.
inline unsigned alphaAt(const Pixels& pixels, int x, int y)
{
    const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels.data + size_t(y) * pixels.stride);
    return row[x] >> 24; // ARGB32: alpha is the top byte
}

// RGBA PNG (colour type 6, 8 bits per channel, alpha always present) of an ARGB32 surface.
// Written here rather than by Cairo, which drops the alpha channel of opaque pictures.
// Empty, with the reason on standard error, when zlib fails.
std::vector<unsigned char> encodePng(cairo_surface_t* surface);

// Blurs an ARGB32 or A8 surface in place: three box passes per axis approximate a Gaussian
// of the given deviation in pixels.
void blurSurface(cairo_surface_t* surface, double sigma);

// Font faces used by the pictures (DejaVu: Latin and Cyrillic).
enum class Face { Sans, SansBold, SansCondensedBold, SansLight, Serif, SerifBold, SerifItalic };
void selectFace(cairo_t* cr, Face face, double size);

// Ink box of a UTF-8 text in the current font, in user units.
struct InkBox {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0, advance = 0.0;
};
InkBox measureText(cairo_t* cr, const std::string& text);

// A text drawn as an overlay label: a soft dark shadow, a thin dark outline and a fill
// (solid or a vertical gradient from top to bottom colour). The caller sets the font and the
// transform; (x, y) is the baseline start in user units.
struct TextStyle {
    Colour top = rgb(0xFFFFFF);
    Colour bottom = rgb(0xFFFFFF);
    Colour outline = rgb(0x1A0E06, 0.85);
    double outlineWidth = 0.0; // user units; 0: none
    Colour shadow = rgb(0x000000, 0.75);
    double shadowBlur = 0.0;               // device pixels; 0: no shadow
    double shadowDx = 0.0, shadowDy = 0.0; // device pixels
};
void drawStyledText(cairo_t* cr, cairo_surface_t* target, const std::string& text, double x, double y,
                    const TextStyle& style);

// Adds a blurred dark copy of what is already on the surface under it (a soft drop shadow).
void addSoftShadow(cairo_surface_t* surface, double blur, double dx, double dy, double opacity);

// Gradients: offsets 0..1, straight (not premultiplied) colour and alpha 0..1. The pattern is
// placed in the user space in force when it becomes the source.
struct ColourStop {
    double offset = 0.0;
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
};
cairo_pattern_t* linearGradient(double x0, double y0, double x1, double y1,
                                std::initializer_list<ColourStop> stops);
cairo_pattern_t* radialGradient(double cx0, double cy0, double r0, double cx1, double cy1, double r1,
                                std::initializer_list<ColourStop> stops);
// Fill (keeping the path if asked) or stroke the current path with the pattern, then destroy it.
void fillWith(cairo_t* cr, cairo_pattern_t* pattern, bool keepPath = false);
void strokeWith(cairo_t* cr, cairo_pattern_t* pattern);

// Rounded rectangle path.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// Ellipse path centred on (x, y) with radii rx, ry, its rx axis turned by angle (radians).
void ovalPath(cairo_t* cr, double x, double y, double rx, double ry, double angle = 0.0);
