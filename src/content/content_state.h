// What the content keeps from frame to frame outside its nodes: the leaf spawner's names and
// shuffle bags, what the clock and calendar last built, and the frame-rate counter. It also
// seeds rand() once, before the leaf containers exist. One instance, contentState, is defined
// with the other process-wide records in shell/app_state.cpp. Everything runs on one thread.
#pragma once

#include "content/name_list.h"

#include <cstdint>

// Seeds rand() when it is constructed, from the monotonic clock in nanoseconds and the process
// id, so that copies started in the same second (one per monitor) draw different pictures.
struct RandomSeed {
    RandomSeed();
};
// Seeds rand() again, mixing in the window the saver draws into (0: its own), once that is
// known and before anything is drawn: two copies given two windows differ even if the clock and
// the process ids could not tell them apart.
void seedRandom(uint64_t hostWindow);
// The seed of a copy: the three mixed so that any change of any bit changes about half the bits.
unsigned randomSeedOf(uint64_t monotonicNanoseconds, uint64_t processId, uint64_t hostWindow);

struct ContentState {
    RandomSeed randomSeed;
    NameList leafNames;                              // the leaf models the spawner picks from
    ShuffleBag leafBagY;                             // grid rows left in this cycle of six leaves
    ShuffleBag leafBagZ;                             // grid columns left in this cycle of six leaves
    int32_t leafCycleLeft = 0;                       // leaves left in the cycle; 0 refills both bags
    int32_t lastShown[6] = {-1, -1, -1, -1, -1, -1}; // clock: the time field each slot last built
    int32_t lastCalendarDay = -1;                    // calendar: the day of the last page built
    int32_t frameCount = 0;                          // frames since the last frame-rate read-out
    int32_t shownRate = -1;                          // frames per second read out last; -1 none yet
};

extern ContentState contentState;
