// "clock.pak": the analog dial and hands, the digital backings, digits, colon and am/pm signs.
// Units are the clock node's: the near clock stands at depth 70 (about 13.8 pixels per unit on
// a 1280 x 800 screen), the far one at 170 (5.7). The digital face's origin is 1 unit above the
// bottom edge of the view; digits stand on their slot's origin (baseline y = 0), centred on it,
// 5.6 units tall. Slots are about 4 units apart, so the digits are narrowed to stay clear.
#include "artwork.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
const double kDigitHeight = 5.6;
const Colour kCream = rgb(0xFFF4DC);
const Colour kAmber = rgb(0xFFC677);
const Colour kInk = rgb(0x2A1606, 0.9); // the dark edge of digits, dots and hands
const LabelLook kDigitLook = {kCream, kAmber, kInk, 0.12, rgb(0x000000, 0.8), 0.25, 0.1, 0.15};

// Fills the current path with the pattern (and releases it), then edges the path with a dark
// line inkWidth units wide.
void fillAndInk(cairo_t* cr, cairo_pattern_t* pattern, double inkWidth)
{
    fillWith(cr, pattern, true);
    setColour(cr, kInk);
    cairo_set_line_width(cr, inkWidth);
    cairo_stroke(cr);
}

// The backing: a rounded panel of smoked glass with a thin golden rim and a soft shadow.
void paintBacking(Sheet& sheet, double left, double right)
{
    cairo_t* cr = sheet.cr;
    double top = -6.5, bottom = 0.7; // v = -y
    double radius = 1.3;
    roundedRect(cr, left, top, right - left, bottom - top, radius);
    fillWith(cr, linearGradient(0, top, 0, bottom,
                                {{0.0, 0.20, 0.12, 0.07, 0.62},
                                 {0.5, 0.10, 0.06, 0.04, 0.55},
                                 {1.0, 0.06, 0.03, 0.02, 0.66}}));
    // A sheen over the upper half.
    roundedRect(cr, left + 0.25, top + 0.25, right - left - 0.5, (bottom - top) * 0.42, radius * 0.8);
    fillWith(cr, linearGradient(0, top, 0, top + (bottom - top) * 0.45,
                                {{0.0, 1.0, 0.92, 0.8, 0.16}, {1.0, 1.0, 0.92, 0.8, 0.0}}));
    roundedRect(cr, left, top, right - left, bottom - top, radius);
    cairo_set_line_width(cr, 0.14);
    strokeWith(cr,
               linearGradient(
                   left, top, right, bottom,
                   {{0.0, 1.0, 0.85, 0.55, 0.85}, {0.5, 0.75, 0.5, 0.25, 0.55}, {1.0, 1.0, 0.8, 0.45, 0.8}}));
    addSheetShadow(sheet, 0.35, 0.1, 0.15, 0.55);
}

void addDigits(std::vector<PackEntrySource>& pack)
{
    for (int d = 0; d <= 9; ++d) {
        Sheet sheet = beginSheet(64, 128, -2.2, -1.0, 2.2, 7.0);
        drawFittedText(sheet, std::string(1, char('0' + d)), Face::SansCondensedBold, kDigitHeight, 0.0, 0.0,
                       3.3, sheetTextStyle(sheet, kDigitLook), 0.8);
        finishSheet(pack, std::string(1, char('0' + d)), sheet, overlayMaterial());
    }
    // The colon: two round dots at a third and two thirds of the digit height.
    Sheet dot = beginSheet(32, 128, -1.0, -1.0, 1.0, 7.0);
    cairo_t* cr = dot.cr;
    for (double y : {kDigitHeight * 0.28, kDigitHeight * 0.7}) {
        cairo_arc(cr, 0, -y, 0.48, 0, 2 * kPi);
        fillAndInk(cr,
                   radialGradient(-0.15, -y - 0.15, 0, 0, -y, 0.5,
                                  {{0, kCream.r, kCream.g, kCream.b}, {1, kAmber.r, kAmber.g, kAmber.b}}),
                   0.12);
    }
    addSheetShadow(dot, 0.25, 0.1, 0.15, 0.8);
    finishSheet(pack, "dot", dot, overlayMaterial());
    // The signs of the 12-hour face: small capitals standing on the digits' baseline.
    for (const char* sign : {"am", "pm"}) {
        Sheet sheet = beginSheet(64, 64, -2.4, -1.0, 2.4, 3.8);
        TextStyle style = sheetTextStyle(sheet, kDigitLook);
        style.outlineWidth = 0.09;
        drawFittedText(sheet, sign[0] == 'a' ? "AM" : "PM", Face::SansCondensedBold, 2.0, 0.0, 0.0, 3.9,
                       style);
        finishSheet(pack, sign, sheet, overlayMaterial());
    }
}

void addBackings(std::vector<PackEntrySource>& pack)
{
    // Slots from -6.483 to 6.466, digits 3.3 wide: the panel reaches 1.1 units beyond them.
    Sheet plain = beginSheet(256, 128, -9.7, -1.2, 9.7, 7.3);
    paintBacking(plain, -9.0, 9.0);
    finishSheet(pack, "podlozka", plain, overlayMaterial());
    // The same, stretched over the am/pm sign at 11.432.
    Sheet am = beginSheet(512, 128, -9.7, -1.2, 14.7, 7.3);
    paintBacking(am, -9.0, 14.0);
    finishSheet(pack, "podlozka_am", am, overlayMaterial());
}

// The dial: a disc of smoked amber glass with a golden rim, sixty minute marks, twelve hour
// marks and numerals, centred on the origin; radius 8.3 (the face's centre sits 9.3 units in
// from the right edge and 9 up from the bottom).
void addDial(std::vector<PackEntrySource>& pack)
{
    const double r = 8.3;
    Sheet sheet = beginSheet(256, 256, -8.9, -8.9, 8.9, 8.9);
    cairo_t* cr = sheet.cr;
    cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
    fillWith(cr, radialGradient(-2, -3, 0.5, 0, 0, r,
                                {{0.0, 0.30, 0.18, 0.09, 0.62},
                                 {0.7, 0.14, 0.08, 0.04, 0.62},
                                 {1.0, 0.07, 0.04, 0.02, 0.75}}));
    // Rim.
    cairo_arc(cr, 0, 0, r - 0.2, 0, 2 * kPi);
    cairo_set_line_width(cr, 0.4);
    strokeWith(cr, linearGradient(-r, -r, r, r,
                                  {{0.0, 1.0, 0.88, 0.6}, {0.5, 0.66, 0.42, 0.18}, {1.0, 0.95, 0.75, 0.42}}));
    cairo_arc(cr, 0, 0, r - 0.55, 0, 2 * kPi);
    setColour(cr, rgb(0xFFE2B0, 0.3));
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);
    // Marks.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 60; ++i) {
        double a = i * kPi / 30.0;
        bool hour = i % 5 == 0;
        double r0 = hour ? r - 1.55 : r - 1.05, r1 = r - 0.75;
        cairo_move_to(cr, std::sin(a) * r0, -std::cos(a) * r0);
        cairo_line_to(cr, std::sin(a) * r1, -std::cos(a) * r1);
        setColour(cr, hour ? kCream : rgb(0xFFE8C8, 0.75));
        cairo_set_line_width(cr, hour ? (i % 15 == 0 ? 0.36 : 0.24) : 0.09);
        cairo_stroke(cr);
    }
    // Numerals.
    TextStyle style;
    style.top = kCream;
    style.bottom = kAmber;
    style.outline = rgb(0x2A1606, 0.7);
    style.outlineWidth = 0.06;
    for (int h = 1; h <= 12; ++h) {
        double a = h * kPi / 6.0;
        double rr = r - 2.75;
        double ink = h % 3 == 0 ? 1.45 : 1.1;
        drawFittedText(sheet, std::to_string(h), Face::SerifBold, ink, std::sin(a) * rr,
                       std::cos(a) * rr - ink / 2, 3.0, style);
    }
    // A quiet signature above the centre.
    TextStyle sig;
    sig.top = sig.bottom = rgb(0xFFE2B0, 0.6);
    drawFittedText(sheet, "Sylvara", Face::SerifItalic, 0.62, 0.0, 2.35, 6.0, sig);
    addSheetShadow(sheet, 0.3, 0.1, 0.18, 0.6);
    finishSheet(pack, "ciferblat", sheet, overlayMaterial());
}

// A hand blade from the pivot up to its tip, drawn pointing to 12 (+y); the pivot is the origin.
void bladePath(cairo_t* cr, double tail, double length, double width)
{
    cairo_new_path(cr);
    cairo_move_to(cr, 0, tail);
    cairo_curve_to(cr, width * 0.7, tail, width * 0.5, 0, width * 0.5, -length * 0.25);
    cairo_curve_to(cr, width * 0.5, -length * 0.6, width * 0.25, -length * 0.9, 0, -length);
    cairo_curve_to(cr, -width * 0.25, -length * 0.9, -width * 0.5, -length * 0.6, -width * 0.5,
                   -length * 0.25);
    cairo_curve_to(cr, -width * 0.5, 0, -width * 0.7, tail, 0, tail);
    cairo_close_path(cr);
}

void addHands(std::vector<PackEntrySource>& pack)
{
    // Seconds: a thin red-orange needle with a round counterweight.
    {
        Sheet sheet = beginSheet(16, 128, -0.6, -2.6, 0.6, 7.8);
        cairo_t* cr = sheet.cr;
        cairo_move_to(cr, 0, 1.9);
        cairo_line_to(cr, 0, -7.4);
        setColour(cr, rgb(0xF0502A));
        cairo_set_line_width(cr, 0.16);
        cairo_stroke(cr);
        cairo_arc(cr, 0, 1.6, 0.38, 0, 2 * kPi);
        cairo_fill(cr);
        addSheetShadow(sheet, 0.2, 0, 0, 0.8);
        finishSheet(pack, "sec", sheet, overlayMaterial());
    }
    // Minutes and hours: cream blades with a dark edge and a golden spine.
    struct Blade {
        const char* name;
        double length, width, tail;
    };
    const Blade blades[] = {{"min", 7.0, 0.62, 1.0}, {"chas", 4.9, 0.86, 0.9}};
    for (const Blade& b : blades) {
        Sheet sheet = beginSheet(32, 128, -1.0, -1.6, 1.0, b.length + 0.6);
        cairo_t* cr = sheet.cr;
        bladePath(cr, b.tail, b.length, b.width);
        fillAndInk(cr,
                   linearGradient(-b.width / 2, 0, b.width / 2, 0,
                                  {{0.0, 1.0, 0.97, 0.9}, {0.5, 1.0, 0.9, 0.72}, {1.0, 0.92, 0.74, 0.48}}),
                   0.09);
        cairo_move_to(cr, 0, -0.6);
        cairo_line_to(cr, 0, -b.length * 0.85);
        setColour(cr, rgb(0xC8822E, 0.8));
        cairo_set_line_width(cr, 0.08);
        cairo_stroke(cr);
        if (b.name[0] == 'c') {
            // The hour hand is drawn last, so it carries the hub over all three.
            cairo_arc(cr, 0, 0, 0.72, 0, 2 * kPi);
            fillAndInk(
                cr,
                radialGradient(-0.2, -0.2, 0.05, 0, 0, 0.72, {{0, 1.0, 0.9, 0.65}, {1, 0.62, 0.38, 0.14}}),
                0.08);
            cairo_arc(cr, 0, 0, 0.2, 0, 2 * kPi);
            setColour(cr, rgb(0x3A200C));
            cairo_fill(cr);
        }
        addSheetShadow(sheet, 0.22, 0, 0, 0.75);
        finishSheet(pack, b.name, sheet, overlayMaterial());
    }
}

} // namespace

std::vector<PackEntrySource> buildClockPack()
{
    std::vector<PackEntrySource> pack;
    addDial(pack);
    addHands(pack);
    addBackings(pack);
    addDigits(pack);
    return pack;
}
