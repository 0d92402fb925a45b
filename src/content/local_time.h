// The one place the clock and the calendar read the local time. The real program reads the
// system clock at every call (the time zone is looked up once a second); tests put in a source
// of their own.
#pragma once

#include <ctime>

using LocalTimeSource = std::tm (*)();
std::tm readLocalTime();
void setLocalTimeSource(LocalTimeSource source); // null restores the real clock
