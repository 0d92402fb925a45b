// The scene's time base on POSIX: CLOCK_MONOTONIC, which the wall clock's changes (a person
// setting the time, time synchronisation stepping it) never reach. SDL 1.2's ticks are built on
// gettimeofday and jump with the wall clock, so the scene does not take its time from them.
#include "platform/platform.h"

#include <ctime>
#include <unistd.h>

uint64_t monotonicNanoseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

uint32_t monotonicMilliseconds()
{
    return static_cast<uint32_t>(monotonicNanoseconds() / 1000000u);
}

uint64_t processIdentity()
{
    return static_cast<uint64_t>(getpid());
}
