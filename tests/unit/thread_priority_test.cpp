// A thread that gives way lowers its own priority and nobody else's: lowering the whole process
// would slow down the display's opening that the decode ahead is meant to run beside.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

int niceOf(long thread)
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

long ownThread()
{
    return syscall(SYS_gettid);
}

} // namespace

TEST(ThreadPriority, OnlyTheCallingThreadGivesWay)
{
    const long mainThread = ownThread();
    const int before = niceOf(mainThread);
    int lowered = 0, besideIt = 0;
    std::thread giving([&] {
        lowerThreadPriority();
        lowered = niceOf(ownThread());
    });
    giving.join();
    std::thread other([&] { besideIt = niceOf(ownThread()); });
    other.join();
    EXPECT_EQ(lowered, std::min(before + 10, 19));
    EXPECT_EQ(niceOf(mainThread), before);
    EXPECT_EQ(besideIt, before); // a thread started afterwards starts where the process stands
}
