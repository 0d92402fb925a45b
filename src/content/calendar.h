// The month calendar: a background and a page holder that builds a new page (header, title,
// 42 cells, today's highlight) whenever the day of the month changes; the old page kills
// itself. Plain variant weeks from Sunday, Russian variant weeks from Monday.
#pragma once

#include <cstdint>
#include <ctime>

void buildCalendar(int value);      // once: axis 0 Russian, otherwise plain
void updateCalendarPage(int value); // every frame on the page holder
void expireCalendarPage(int value); // every frame on a page; axis = its day

int daysInMonth(const std::tm& time);                // Gregorian leap years
int weekdayOf(int day, int month, int yearFrom1900); // 0 Sunday .. 6 Saturday; month 0-11
int firstWeekday(const std::tm& time);
// Read the local time, fill 42 cells (row-major, 6 x 7; 0 empty) and report its day and month.
void fillGridSundayFirst(int32_t grid[42], int& today, int& month);
void fillGridMondayFirst(int32_t grid[42], int& today, int& month);
