// "calendar.pak": the page, the weekday headers, the month titles, the day numbers, the empty
// cell and today's highlight. The calendar stands at depth 240, about 4 pixels per unit on a
// 1280 x 800 screen. Page coordinates: day cells 8 units apart, columns at x = -40 ... 8, rows
// at y = 0 ... -40, the weekday header at (-16, 8), the title at (-16, 16) and the page itself
// at (-16, -12). Pictures carry one to two texels per screen pixel there.
#include "artwork.h"

#include <algorithm>
#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
// The page around its node's origin at (-16, -12): x -46.5 ... 14.5, y -45.5 ... 21.5 in
// page coordinates.
const double kPageHalfW = 30.5;
const double kPageHalfH = 33.5;
const double kCell = 8.0;

TextStyle labelStyle(const Sheet& sheet, const Colour& top, const Colour& bottom)
{
    return sheetTextStyle(sheet,
                          {top, bottom, rgb(0x1E0E04, 0.85), 0.18, rgb(0x000000, 0.85), 0.45, 0.15, 0.25});
}

// The page: smoked glass with a golden rim, a faint band behind the weekend columns, rules under
// the title and the header, and a few painted leaves in the corner. weekendColumns lists the
// columns (0..6) that fall on Saturday and Sunday.
void addPage(std::vector<PackEntrySource>& pack, const std::string& name, std::initializer_list<int> weekends)
{
    Sheet sheet =
        beginSheet(256, 256, -kPageHalfW - 1.5, -kPageHalfH - 1.5, kPageHalfW + 1.5, kPageHalfH + 1.5);
    cairo_t* cr = sheet.cr;
    double left = -kPageHalfW + 0.6, top = -kPageHalfH + 0.6;
    double w = 2 * kPageHalfW - 1.2, h = 2 * kPageHalfH - 1.2;
    roundedRect(cr, left, top, w, h, 3.0);
    fillWith(cr, linearGradient(0, top, 0, top + h,
                                {{0.0, 0.24, 0.13, 0.07, 0.66},
                                 {0.25, 0.13, 0.07, 0.04, 0.56},
                                 {1.0, 0.07, 0.04, 0.03, 0.62}}));
    // Weekend columns: cells in page x = -40 + 8c, i.e. local x = -24 + 8c; rows from y = 4 down
    // to -44 (local 16 ... -32).
    for (int c : weekends) {
        double cx = -24.0 + kCell * c;
        roundedRect(cr, cx - 3.7, -23.8, 7.4, 55.8, 1.5);
        setColour(cr, rgb(0xE0603A, 0.13));
        cairo_fill(cr);
    }
    // Rules under the title (page y 12.4) and under the header (page y 4.6).
    for (double y : {12.4 + 12.0, 4.6 + 12.0}) {
        cairo_move_to(cr, -kPageHalfW + 3.0, -y);
        cairo_line_to(cr, kPageHalfW - 3.0, -y);
        cairo_set_line_width(cr, 0.3);
        strokeWith(cr,
                   linearGradient(
                       -kPageHalfW, 0, kPageHalfW, 0,
                       {{0.0, 1.0, 0.8, 0.5, 0.0}, {0.5, 1.0, 0.8, 0.5, 0.6}, {1.0, 1.0, 0.8, 0.5, 0.0}}));
    }
    roundedRect(cr, left, top, w, h, 3.0);
    cairo_set_line_width(cr, 0.45);
    strokeWith(cr,
               linearGradient(
                   left, top, left + w, top + h,
                   {{0.0, 1.0, 0.86, 0.58, 0.9}, {0.5, 0.7, 0.45, 0.22, 0.6}, {1.0, 1.0, 0.8, 0.48, 0.85}}));
    addSheetShadow(sheet, 1.0, 0.3, 0.5, 0.55);
    finishSheet(pack, name, sheet, overlayMaterial());
}

// Seven names over the columns; local x of column c is -24 + 8c; weekends in warm red.
void addHeader(std::vector<PackEntrySource>& pack, const std::string& name, const char* const names[7],
               std::initializer_list<int> weekends)
{
    Sheet sheet = beginSheet(256, 32, -28.0, -3.5, 28.0, 3.5);
    for (int c = 0; c < 7; ++c) {
        bool weekend = false;
        for (int w : weekends)
            weekend = weekend || w == c;
        TextStyle style = weekend ? labelStyle(sheet, rgb(0xFFB08A), rgb(0xF07850))
                                  : labelStyle(sheet, rgb(0xFFF0D8), rgb(0xF5D0A0));
        style.shadowBlur = 0.3 * sheet.pixelsPerUnit;
        drawFittedText(sheet, names[c], Face::SansCondensedBold, 2.7, -24.0 + kCell * c, -1.35, 7.4, style);
    }
    finishSheet(pack, name, sheet, overlayMaterial());
}

// One name of a month title on the baseline y = -0.95: a capital (refCapital) stands capHeight
// tall, the ink starts at x (or ends there when endsAtX) and is squeezed to at most maxWidth.
void drawTitleText(Sheet& sheet, const char* text, Face face, const char* refCapital, double capHeight,
                   double x, bool endsAtX, double maxWidth, const TextStyle& style)
{
    cairo_t* cr = sheet.cr;
    selectFace(cr, face, 100.0);
    double size = 100.0 * capHeight / measureText(cr, refCapital).height;
    selectFace(cr, face, size);
    InkBox box = measureText(cr, text);
    double squeeze = std::min(1.0, maxWidth / box.width);
    cairo_save(cr);
    cairo_translate(cr, x, 0.95);
    cairo_scale(cr, squeeze, 1.0);
    drawStyledText(cr, sheet.surface, text, endsAtX ? -box.x - box.width : -box.x, 0, style);
    cairo_restore(cr);
}

// Month titles: the English name on the left, the Russian one (nominative) on the right in a
// quieter colour, so one title serves both variants of the page.
void addMonths(std::vector<PackEntrySource>& pack)
{
    const char* english[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
    const char* russian[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
    for (int m = 0; m < 12; ++m) {
        Sheet sheet = beginSheet(256, 32, -28.0, -3.8, 28.0, 4.2);
        // The English name takes the left 31 units, the Russian one the right 17.
        TextStyle main = labelStyle(sheet, rgb(0xFFF3DC), rgb(0xFFC070));
        drawTitleText(sheet, english[m], Face::SerifBold, "H", 3.6, -25.5, false, 31.0, main);
        TextStyle second = labelStyle(sheet, rgb(0xF2C8A0), rgb(0xD89A6A));
        second.outlineWidth = 0.14;
        second.shadowBlur = 0.3 * sheet.pixelsPerUnit;
        drawTitleText(sheet, russian[m], Face::SerifItalic, "Н", 2.5, 25.5, true, 17.0, second);
        finishSheet(pack, "m" + std::to_string(m + 1), sheet, overlayMaterial());
    }
}

void addDays(std::vector<PackEntrySource>& pack)
{
    for (int d = 1; d <= 31; ++d) {
        Sheet sheet = beginSheet(64, 64, -4.0, -4.0, 4.0, 4.0);
        TextStyle style = labelStyle(sheet, rgb(0xFFF6E6), rgb(0xFFD9A8));
        style.outlineWidth = 0.3;
        style.shadowBlur = 0.35 * sheet.pixelsPerUnit;
        drawFittedText(sheet, std::to_string(d), Face::SansBold, 3.5, 0.0, -1.75, 7.0, style, 0.95);
        finishSheet(pack, std::to_string(d), sheet, overlayMaterial());
    }
}

// An empty cell: a faint dot, so that the grid keeps its shape in the blank days.
void addNull(std::vector<PackEntrySource>& pack)
{
    Sheet sheet = beginSheet(16, 16, -4.0, -4.0, 4.0, 4.0);
    cairo_arc(sheet.cr, 0, 0, 0.45, 0, 2 * kPi);
    setColour(sheet.cr, rgb(0xFFE0B0, 0.3));
    cairo_fill(sheet.cr);
    finishSheet(pack, "null", sheet, overlayMaterial());
}

// Today's highlight: a warm glowing ring, and over it a small live fire (a dynamic texture) that
// flickers behind the number.
void addSelection(std::vector<PackEntrySource>& pack)
{
    Sheet sheet = beginSheet(64, 64, -4.6, -4.6, 4.6, 4.6);
    cairo_t* cr = sheet.cr;
    cairo_arc(cr, 0, 0, 4.4, 0, 2 * kPi);
    fillWith(cr, radialGradient(0, 0, 0, 0, 0, 4.4,
                                {{0.0, 1.0, 0.62, 0.22, 0.75},
                                 {0.6, 0.9, 0.36, 0.12, 0.55},
                                 {0.85, 0.8, 0.25, 0.08, 0.35},
                                 {1.0, 0.8, 0.25, 0.08, 0.0}}));
    cairo_arc(cr, 0, 0, 3.6, 0, 2 * kPi);
    setColour(cr, rgb(0xFFD890, 0.9));
    cairo_set_line_width(cr, 0.35);
    cairo_stroke(cr);
    cairo_destroy(sheet.cr);
    sheet.cr = nullptr;
    addEntry(pack, "sel.png", encodePng(sheet.surface));
    ModelPartSource ring = makePictureQuad("sel.png", sheet.surface, -4.6, -4.6, 4.6, 4.6, overlayMaterial());
    cairo_surface_destroy(sheet.surface);

    // The fire's heat rises from the texture's last row toward row 0, the quad's top.
    ModelPartSource fire = makeQuadPart("s#Fire32,32", -3.6, -3.8, 3.6, 3.4, overlayMaterial());
    addEntry(pack, "sel", encodeModel({ring, fire}));
}

} // namespace

std::vector<PackEntrySource> buildCalendarPack()
{
    std::vector<PackEntrySource> pack;
    addPage(pack, "fon", {0, 6});
    addPage(pack, "fon_rus", {5, 6});
    const char* plain[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* russian[7] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    addHeader(pack, "day", plain, {0, 6});
    addHeader(pack, "day_rus", russian, {5, 6});
    addMonths(pack);
    addDays(pack);
    addNull(pack);
    addSelection(pack);
    return pack;
}
