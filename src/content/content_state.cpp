/*
 * Seeds rand() from a seed made by chaining three mixing rounds over the monotonic clock, the
 * process id and the host window.
 */
#include "content/content_state.h"

#include "platform/platform.h"

#include <cstdlib>

// One round of SplitMix64's finaliser: every input bit reaches every output bit.
static uint64_t mixBits(uint64_t value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

unsigned randomSeedOf(uint64_t monotonicNanoseconds, uint64_t processId, uint64_t hostWindow)
{
    uint64_t mixed = mixBits(monotonicNanoseconds);
    // Each input is XORed in before a fresh round, so every earlier input still affects every bit
    // of the result.
    mixed = mixBits(mixed ^ processId);
    mixed = mixBits(mixed ^ hostWindow);
    // Folding the high half into the low keeps the upper 32 mixed bits counting after narrowing to
    // unsigned.
    return static_cast<unsigned>(mixed ^ (mixed >> 32));
}

void seedRandom(uint64_t hostWindow)
{
    std::srand(randomSeedOf(monotonicNanoseconds(), processIdentity(), hostWindow));
}

RandomSeed::RandomSeed()
{
    seedRandom(0);
}
