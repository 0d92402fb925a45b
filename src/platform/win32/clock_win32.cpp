// The scene's time base on Windows: the performance counter, which the wall clock's changes
// never reach. Windows has no signals of this kind and SDL takes the input there without
// waiting for other programs, so the start-up's guards have nothing to do.
#include "platform/platform.h"

#include <windows.h>

uint64_t monotonicNanoseconds()
{
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Whole seconds and the rest apart: counts times 10^9 would overflow after a few days of
    // uptime at a 10 MHz counter.
    uint64_t count = static_cast<uint64_t>(counter.QuadPart);
    uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    return count / perSecond * 1000000000u + count % perSecond * 1000000000u / perSecond;
}

uint32_t monotonicMilliseconds()
{
    return static_cast<uint32_t>(monotonicNanoseconds() / 1000000u);
}

uint64_t processIdentity()
{
    return static_cast<uint64_t>(GetCurrentProcessId());
}

void lowerThreadPriority()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void endStartup() {}
void armInputGrabLimit(uint32_t) {}
const char* inputGrabRefused()
{
    return nullptr;
}
