/*
 * Tests the calendar's date helpers against an independent day count over 1800 to 2400, the two
 * 42-cell grid fillers, and the scene that buildCalendar makes. That scene has a background and a
 * holder whose update callback appends one page per day: header, month title, a highlight and the
 * day cells. setFakeTime fixes the clock before each drawFrame, so a page appears only after the
 * first frame. A new day appends the next page and marks the old one for killing in the same
 * frame, and later frames remove it.
 */
#include "content/calendar.h"
#include "support/content_fixture.h"

#include <gtest/gtest.h>

using namespace content_fixture;

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, computed independently of the code
// under test (month 1-12).
long daysFromCivil(long y, int m, int d)
{
    // January and February are counted as the end of the previous year, so a leap day is the last
    // day of a counting year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, e.g. year -1 falls in era
    // -1 and not 0.
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    // Day of a year that starts on 1 March: March gives (0 + 2) / 5 = 0, April (153 + 2) / 5 = 31.
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The final constant moves the count so that 1970-01-01 comes out as 0.
    return era * 146097 + doe - 719468;
}

// struct tm counts years from 1900 and months from 0, e.g. (2026, 12) gives tm_year 126 and tm_mon
// 11 on the 1st.
std::tm monthOf(int year, int month)
{
    std::tm time = {};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = 1;
    return time;
}

struct CalendarScene : ContentPacks {
    SceneNode* calendar = nullptr;
    explicit CalendarScene(int32_t axis) { calendar = nodeWithAnimation(buildCalendar, axis, -1.0); }
    ~CalendarScene() { deleteTree(calendar); }
    // Child 0 is the background, and the tests check that there are exactly two children.
    SceneNode& holder() const { return *calendar->children.at(1); }
    // A new page is appended after the old one, so the last child is the current page while an old
    // one is dying.
    SceneNode& newestPage() const { return *holder().children.back(); }
};

// The page's cells in order, with the highlight: entry and position of each, "sel" included.
struct PageCell {
    std::string entry;
    double x, y;
};

// Starts at 2 to skip the header and month title, so the highlight and all 42 cells come back in
// page order.
std::vector<PageCell> cellsOf(const SceneNode& page)
{
    std::vector<PageCell> cells;
    for (size_t i = 2; i < page.children.size(); ++i) {
        const SceneNode& node = *page.children[i];
        cells.push_back({entryOf(node), node.transform.translation[0], node.transform.translation[1]});
    }
    return cells;
}

} // namespace

TEST(CalendarDates, DaysInMonthFollowsTheGregorianCalendar)
{
    struct Case {
        int year, month, days;
    };
    const Case cases[] = {
        {2024, 2, 29}, {2026, 2, 28}, {2100, 2, 28}, {2000, 2, 29},  {1900, 2, 28},
        {2400, 2, 29}, {2026, 1, 31}, {2026, 4, 30}, {2026, 12, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysInMonth(monthOf(c.year, c.month)), c.days) << c.year << "-" << c.month;

    for (int year = 1800; year <= 2400; ++year)
        for (int month = 1; month <= 12; ++month) {
            // Month length is the difference between two first days, with December wrapping to
            // January of the next year.
            long length = daysFromCivil(month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1) -
                          daysFromCivil(year, month, 1);
            ASSERT_EQ(daysInMonth(monthOf(year, month)), length) << year << "-" << month;
        }
}

TEST(CalendarDates, WeekdayOfMatchesTheCalendarOverFiveCenturies)
{
    EXPECT_EQ(weekdayOf(1, 11, 126), 2); // 1 December 2026: Tuesday
    EXPECT_EQ(weekdayOf(1, 0, 100), 6);  // 1 January 2000: Saturday
    EXPECT_EQ(weekdayOf(29, 1, 124), 4); // 29 February 2024: Thursday
    // 1 February 2026 is a Sunday, weekday 0, so that month starts in the first Sunday-first
    // column.
    EXPECT_EQ(firstWeekday(monthOf(2026, 2)), 0);
    for (int year = 1800; year <= 2400; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 15, 28}) {
                // 1970-01-01 was a Thursday (4).
                long weekday = ((daysFromCivil(year, month, day) + 4) % 7 + 7) % 7;
                ASSERT_EQ(weekdayOf(day, month - 1, year - 1900), weekday)
                    << year << "-" << month << "-" << day;
            }
}

TEST(CalendarGrid, FillsSixWeeksFromSundayOrFromMonday)
{
    struct Case {
        int year, month, day;
        bool mondayFirst;
        int firstCell; // cell of day 1
        int days;
    };
    // Monday-first moves each weekday one column left and Sunday to the last column: 1 December
    // 2026, a Tuesday, sits at cell 2 Sunday-first and cell 1 Monday-first.
    const Case cases[] = {
        {2026, 12, 1, false, 2, 31},                              // "31" at cell 32
        {2026, 12, 1, true, 1, 31},  {2026, 2, 14, false, 0, 28}, // fills cells 0 to 27 exactly
        {2026, 2, 14, true, 6, 28},                               // "1" in the last column, "28" at cell 33
        {2026, 3, 31, true, 6, 31},                               // needs the sixth row: "31" at cell 36
        {2024, 2, 29, false, 4, 29}, {2100, 2, 1, true, 0, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) +
                     (c.mondayFirst ? " Monday" : " Sunday"));
        ContentPacks packs;
        setFakeTime(c.year, c.month, c.day, 12, 0, 0);
        int32_t grid[42];
        // Every cell starts at -5, so each of the 42 cells is shown to be written, with 0 outside
        // the month.
        for (int32_t& cell : grid)
            cell = -5;
        int today = 0, month = 0;
        if (c.mondayFirst)
            fillGridMondayFirst(grid, today, month);
        else
            fillGridSundayFirst(grid, today, month);
        EXPECT_EQ(today, c.day);
        EXPECT_EQ(month, c.month - 1);
        for (int i = 0; i < 42; ++i) {
            int expected = (i >= c.firstCell && i < c.firstCell + c.days) ? i - c.firstCell + 1 : 0;
            EXPECT_EQ(grid[i], expected) << "cell " << i;
        }
    }
}

TEST(CalendarPage, BuildsBackgroundHeaderTitleCellsAndHighlight)
{
    struct Case {
        int32_t axis;
        const char* background;
        const char* header;
        int firstCell;
    };
    // Axis 1 picks the plain entries and Sunday-first cells; axis 0 picks the "_rus" entries and
    // Monday-first cells.
    const Case cases[] = {{1, "fon", "day", 2}, {0, "fon_rus", "day_rus", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        CalendarScene scene(c.axis);
        setFakeTime(2026, 12, 3, 9, 0, 0);
        drawFrame(*scene.calendar, 0);

        ASSERT_EQ(scene.calendar->children.size(), 2u);
        const SceneNode& background = *scene.calendar->children[0];
        EXPECT_EQ(entryOf(background), c.background);
        EXPECT_EQ(background.modelPacks, std::vector<std::string>{"calendar.pak"});
        EXPECT_EQ(background.transform.translation[0], -16.0);
        EXPECT_EQ(background.transform.translation[1], -12.0);
        const SceneNode& holder = scene.holder();
        EXPECT_FALSE(holder.hasModel);
        ASSERT_EQ(holder.animator.animations.size(), 1u);
        EXPECT_EQ(holder.animator.animations[0].callback, &updateCalendarPage);
        EXPECT_EQ(holder.animator.animations[0].axis, c.axis);

        ASSERT_EQ(holder.children.size(), 1u); // the first frame built the page
        const SceneNode& page = scene.newestPage();
        EXPECT_EQ(page.animator.animations.at(0).callback, &expireCalendarPage);
        EXPECT_EQ(page.animator.animations.at(0).axis, 3);
        ASSERT_EQ(page.children.size(), 2u + 42u + 1u);
        EXPECT_EQ(entryOf(*page.children[0]), c.header);
        EXPECT_EQ(page.children[0]->transform.translation[0], -16.0);
        EXPECT_EQ(page.children[0]->transform.translation[1], 8.0);
        EXPECT_EQ(entryOf(*page.children[1]), "m12");
        EXPECT_EQ(page.children[1]->transform.translation[0], -16.0);
        EXPECT_EQ(page.children[1]->transform.translation[1], 16.0);

        std::vector<PageCell> cells = cellsOf(page);
        int today = c.firstCell + 2; // the 3rd
        size_t n = 0;
        for (int i = 0; i < 42; ++i) {
            // Columns sit 8 apart from x = -40 to 8, rows 8 apart going down from y = 0.
            double x = 8.0 * (i % 7 - 5), y = -8.0 * (i / 7);
            if (i == today) { // the highlight comes first, so the number lies on top of it
                EXPECT_EQ(cells[n].entry, "sel");
                EXPECT_EQ(cells[n].x, x);
                EXPECT_EQ(cells[n].y, y);
                ++n;
            }
            int day = i - c.firstCell + 1;
            // December has 31 days, so the range 1 to 31 matches the month; other cells use
            // "null".
            std::string expected = (day >= 1 && day <= 31) ? std::to_string(day) : "null";
            EXPECT_EQ(cells[n].entry, expected) << "cell " << i;
            EXPECT_EQ(cells[n].x, x) << "cell " << i;
            EXPECT_EQ(cells[n].y, y) << "cell " << i;
            ++n;
        }

        drawFrame(*scene.calendar, 1000); // same day: nothing rebuilt
        EXPECT_EQ(scene.holder().children.size(), 1u);
    }
}

TEST(CalendarPage, MidnightAndAMonthChangeBuildTheNewPageInTheNextFrame)
{
    CalendarScene scene(0);
    setFakeTime(2026, 11, 30, 23, 59, 59);
    drawFrame(*scene.calendar, 0);
    SceneNode* november = &scene.newestPage();
    EXPECT_EQ(entryOf(*november->children[1]), "m11");

    setFakeTime(2026, 12, 1, 0, 0, 0);
    drawFrame(*scene.calendar, 1000);
    ASSERT_EQ(scene.holder().children.size(), 2u);
    EXPECT_EQ(scene.holder().children[0], november);
    EXPECT_TRUE(november->killRequested); // the old page goes in the same frame
    const SceneNode& december = scene.newestPage();
    EXPECT_FALSE(december.killRequested);
    EXPECT_EQ(entryOf(*december.children[0]), "day_rus");
    EXPECT_EQ(entryOf(*december.children[1]), "m12");
    std::vector<PageCell> cells = cellsOf(december);
    // 1 December is at cell 1 Monday-first and the highlight comes first, so it takes index 1 and
    // the number index 2.
    EXPECT_EQ(cells[1].entry, "sel"); // 1 December 2026 is in the second Monday-first column
    EXPECT_EQ(cells[2].entry, "1");
    EXPECT_EQ(contentState.lastCalendarDay, 1);

    // A few more frames are given for the killed page to be removed; the test needs only that it
    // is gone by then.
    for (uint32_t ticks = 1016; ticks < 1100; ticks += 16)
        drawFrame(*scene.calendar, ticks);
    ASSERT_EQ(scene.holder().children.size(), 1u); // the old page was taken down
    EXPECT_EQ(entryOf(*scene.newestPage().children[1]), "m12");

    // The next midnight moves the highlight within the month.
    setFakeTime(2026, 12, 2, 0, 0, 0);
    drawFrame(*scene.calendar, 2000);
    std::vector<PageCell> next = cellsOf(scene.newestPage());
    // The new page puts 2 December at cell 2, so the highlight now takes index 2.
    EXPECT_EQ(next[2].entry, "sel");
    EXPECT_EQ(next[3].entry, "2");
}
