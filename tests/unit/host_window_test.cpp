/*
 * Checks findHostWindow against a table of argument tails and environment values, where each row
 * gives the window id expected and 0 means no window was found.
 */
#include "shell/host_window.h"

#include <gtest/gtest.h>

TEST(HostWindow, FoundOnTheCommandLineOrInTheEnvironment)
{
    struct Case {
        const char* tail;
        const char* environment;
        intptr_t expected;
    };
    // A usable id after -window-id wins over the environment, and an unusable one gives
    // kBadHostWindow. Otherwise the environment is read as decimal, or as hex after 0x or 0X, and
    // anything else gives 0.
    const Case cases[] = {
        {"", nullptr, 0},
        {"-root", nullptr, 0},
        {"-root", "1234", 1234},
        {"-root", "0x2a00007", 0x2a00007},
        {"", "0X10", 16},
        {"-window-id 77", "1234", 77},
        {"-window-id 0x4d", nullptr, 0x4d},
        {"-window-id", "55", 55},                         // no id after the option: the environment decides
        {"-window-id abc", nullptr, kBadHostWindow},      // given, but not a window id
        {"-window-id 99999999999", "55", kBadHostWindow}, // beyond 32 bits: not the environment's
        {"-window-id 0", nullptr, kBadHostWindow},
        {"-root", "", 0},
        {"-root", "12ab", 0},
        {"-root", "-5", 0},
        {"-root", "0", 0},
        {"-root", "0x", 0},
        {"-root", "99999999999999999999", 0},
        {"/s", "010", 10}, // decimal, never octal
    };
    for (const Case& c : cases)
        EXPECT_EQ(findHostWindow(c.tail, c.environment), c.expected)
            << c.tail << " / " << (c.environment ? c.environment : "-");
}
