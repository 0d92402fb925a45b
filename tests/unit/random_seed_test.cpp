#include "content/content_state.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>

// Two copies started together (one per monitor, as XScreenSaver runs them) differ in the
// monotonic time by a little, in the process id by one, or only in the window they draw into:
// any one of these makes a seed of its own, not a neighbouring one.
TEST(RandomSeed, CopiesThatDifferInAnyOneInputGetUnrelatedSeeds)
{
    const uint64_t time = 1234567890123ull, pid = 4242, window = 0x1c00007;
    struct Case {
        const char* what;
        uint64_t time, pid, window;
    };
    const Case cases[] = {
        {"one nanosecond later", time + 1, pid, window},
        {"the next process", time, pid + 1, window},
        {"the next window", time, pid, window + 1},
        {"its own window instead", time, pid, 0},
        {"a second later, the clock's high bits", time + 1000000000ull, pid, window},
    };
    unsigned base = randomSeedOf(time, pid, window);
    EXPECT_EQ(randomSeedOf(time, pid, window), base) << "the same copy gets the same seed";
    for (const Case& c : cases) {
        unsigned other = randomSeedOf(c.time, c.pid, c.window);
        size_t changed = std::bitset<32>(base ^ other).count();
        EXPECT_GE(changed, 6u) << c.what;
        EXPECT_LE(changed, 26u) << c.what;
    }
}
