// Local time for the clock and the calendar. The real source asks time/localtime afresh at
// every call, so a change of the system clock or of the time zone shows at the next frame.
#include "content/local_time.h"

static LocalTimeSource localTimeSource = nullptr;

static std::tm readSystemLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm broken = {};
    if (const std::tm* local = std::localtime(&now))
        broken = *local;
    return broken;
}

std::tm readLocalTime()
{
    return localTimeSource ? localTimeSource() : readSystemLocalTime();
}

void setLocalTimeSource(LocalTimeSource source)
{
    localTimeSource = source;
}
