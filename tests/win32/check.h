// The Wine test programs' one pass/fail counter. check() counts a pass, or prints "FAILED"
// with what was checked and counts a failure; CHECK(condition) names the condition and its
// place. finishTally() prints the closing line "N passed, N failed" alone on its line and gives
// the program's exit status: 0 only when something passed and nothing failed, so that a program
// that stopped checking cannot look green. tests/win32/wine_tests.sh reads both.
#pragma once

#include <cstdio>
#include <string>

struct Tally {
    int passed = 0;
    int failed = 0;
};

inline Tally& tally()
{
    static Tally counts;
    return counts;
}

inline bool check(bool condition, const std::string& what)
{
    if (condition) {
        ++tally().passed;
    } else {
        ++tally().failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
    std::fflush(stdout);
    return condition;
}

#define CHECK(condition)                                                                                     \
    check((condition), std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " #condition)

inline int finishTally()
{
    std::printf("%d passed, %d failed\n", tally().passed, tally().failed);
    std::fflush(stdout);
    return tally().failed == 0 && tally().passed > 0 ? 0 : 1;
}
