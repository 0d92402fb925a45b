// The month calendar. buildCalendar runs once and puts a background and a page holder under
// the calendar node. The holder's endless animation compares the day of the month with
// contentState.lastCalendarDay every frame and, when it changed (or in the first frame), builds a
// whole new page: weekday header, month title, 42 cells and the highlight behind today. Each
// page carries the day it was built for and kills itself once the day differs, so at midnight
// the new page appears and the old one goes in the same frame.
#include "content/calendar.h"
#include "content/start_animation.h"

#include "content/content_state.h"
#include "content/local_time.h"
#include "scene/scene_node.h"
#include "scene/scene_state.h"

#include <string>

namespace {

constexpr const char* kCalendarPack = "calendar.pak";
constexpr int kCellCount = 42;
constexpr int kColumns = 7;
constexpr double kCellStep = 8.0;

const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const char* const kMonthNames[12] = {"m1", "m2", "m3", "m4",  "m5",  "m6",
                                     "m7", "m8", "m9", "m10", "m11", "m12"};

// Month 0-11 from any tm_mon, so that an odd value can never index past the tables.
int monthIndex(int month)
{
    return ((month % 12) + 12) % 12;
}

bool isGregorianLeapYear(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "null" for an empty cell, else the day's number.
std::string dayName(int32_t day)
{
    return (day >= 1 && day <= 31) ? std::to_string(day) : std::string("null");
}

SceneNode* newModelNode(const std::string& entry, double x, double y)
{
    SceneNode* node = new SceneNode;
    loadModel(*node, kCalendarPack, entry);
    setPosition(*node, x, y, 0.0);
    return node;
}

} // namespace

int daysInMonth(const std::tm& time)
{
    int month = monthIndex(time.tm_mon);
    if (month == 1)
        return isGregorianLeapYear(1900L + time.tm_year) ? 29 : 28;
    return kDaysInMonth[month];
}

int weekdayOf(int day, int month, int yearFrom1900)
{
    int a = (13 - month) / 12;
    int y = yearFrom1900 + 1900 - a;
    int m = month + 1 + 12 * a - 2;
    return (day + y + y / 4 - y / 100 + y / 400 + (31 * m) / 12 + 7000) % 7;
}

int firstWeekday(const std::tm& time)
{
    return weekdayOf(1, time.tm_mon, time.tm_year);
}

// Reads the local time and numbers the month's days from the cell of its first weekday on.
static void fillGrid(int32_t grid[42], bool mondayFirst, int& today, int& month)
{
    std::tm time = readLocalTime();
    int first = firstWeekday(time);
    if (mondayFirst)
        first = first == 0 ? 6 : first - 1; // Sunday closes the week
    int count = daysInMonth(time);
    for (int i = 0; i < kCellCount; ++i)
        grid[i] = (i >= first && i < first + count) ? i - first + 1 : 0;
    today = time.tm_mday;
    month = time.tm_mon;
}

void fillGridSundayFirst(int32_t grid[42], int& today, int& month)
{
    fillGrid(grid, false, today, month);
}

void fillGridMondayFirst(int32_t grid[42], int& today, int& month)
{
    fillGrid(grid, true, today, month);
}

void buildCalendar(int)
{
    SceneNode& calendar = *sceneState.currentNode;
    int32_t variant = sceneState.currentAnimation->axis;

    addChild(calendar, newModelNode(variant == 0 ? "fon_rus" : "fon", -16.0, -12.0));

    SceneNode* holder = new SceneNode;
    startEndless(*holder, updateCalendarPage, variant);
    addChild(calendar, holder);
}

void updateCalendarPage(int)
{
    int32_t variant = sceneState.currentAnimation->axis;
    SceneNode& holder = *sceneState.currentNode;
    std::tm time = readLocalTime();
    if (time.tm_mday == contentState.lastCalendarDay)
        return;
    contentState.lastCalendarDay = time.tm_mday;

    SceneNode* page = new SceneNode;
    startEndless(*page, expireCalendarPage, time.tm_mday);
    addChild(holder, page);

    int32_t grid[kCellCount];
    int today = 0;
    int month = 0;
    if (variant == 0)
        fillGridMondayFirst(grid, today, month);
    else
        fillGridSundayFirst(grid, today, month);
    addChild(*page, newModelNode(variant == 0 ? "day_rus" : "day", -16.0, 8.0));
    addChild(*page, newModelNode(kMonthNames[monthIndex(month)], -16.0, 16.0));

    for (int i = 0; i < kCellCount; ++i) {
        double x = kCellStep * (i % kColumns - 5);
        double y = -kCellStep * (i / kColumns);
        SceneNode* cell = new SceneNode;
        loadModel(*cell, kCalendarPack, dayName(grid[i]));
        if (grid[i] == today)
            addChild(*page, newModelNode("sel", x, y));
        setPosition(*cell, x, y, 0.0);
        addChild(*page, cell);
    }
}

void expireCalendarPage(int)
{
    std::tm time = readLocalTime();
    if (time.tm_mday != sceneState.currentAnimation->axis)
        kill(*sceneState.currentNode);
}
