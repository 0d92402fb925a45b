// Local time for the clock and the calendar. The real source asks time() at every call, so a
// change of the system clock shows at the next frame. localtime() costs a system call each time
// (it looks whether the time zone file changed), and the clock's and the calendar's digits ask
// many times a frame: its answer is kept for the second it was asked for, so a change of the
// time zone shows within a second.
#include "content/local_time.h"

static LocalTimeSource localTimeSource = nullptr;

static std::tm readSystemLocalTime()
{
    static std::time_t keptFor = static_cast<std::time_t>(-1);
    static std::tm kept = {};
    std::time_t now = std::time(nullptr);
    if (now != keptFor) {
        kept = {};
        if (const std::tm* local = std::localtime(&now))
            kept = *local;
        keptFor = now;
    }
    return kept;
}

std::tm readLocalTime()
{
    return localTimeSource ? localTimeSource() : readSystemLocalTime();
}

void setLocalTimeSource(LocalTimeSource source)
{
    localTimeSource = source;
}
