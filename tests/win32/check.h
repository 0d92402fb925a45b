// The Wine test programs' one check: counts a pass, or prints the failed condition with its
// place and counts a failure. Each program prints "N passed, N failed" at its end.
#pragma once

#include <cstdio>

static int passed = 0;
static int failed = 0;

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (condition) {                                                                                     \
            ++passed;                                                                                        \
        } else {                                                                                             \
            ++failed;                                                                                        \
            std::printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #condition);                               \
        }                                                                                                    \
    } while (0)
