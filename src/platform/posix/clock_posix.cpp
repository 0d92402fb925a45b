// The scene's time base on POSIX: CLOCK_MONOTONIC, which the wall clock's changes (a person
// setting the time, time synchronisation stepping it) never reach. SDL 1.2's ticks are built on
// gettimeofday and jump with the wall clock, so the scene does not take its time from them.
#include "platform/platform.h"

#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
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

void lowerThreadPriority()
{
    // Linux keeps a nice value for each thread: the thread's own id names it alone, where 0 would
    // name the whole process. Ten steps below where it stands (a process started nice stays
    // below the others); failing leaves the thread as it was, which is only slower.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, std::min(now + 10, 19));
}
