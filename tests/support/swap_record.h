// The record the swap counter (bench/swap_counter) writes: the window of time it counted in and
// the time of every SDL_GL_SwapBuffers call inside it, seconds after the counter was loaded.
#pragma once

#include "support/test_support.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct SwapRecord {
    double from = 0.0; // the window, seconds after the load
    double to = 0.0;
    bool complete = false;      // the window ended while the program swapped
    std::vector<double> stamps; // seconds after the load, in call order
};

// False when the file is missing or not a whole record.
inline bool readSwapRecord(const std::string& path, SwapRecord& record)
{
    if (!fileExists(path))
        return false;
    std::istringstream text(readFileText(path));
    std::string word;
    int complete = 0;
    size_t swaps = 0;
    if (!(text >> word >> record.from >> record.to) || word != "window")
        return false;
    if (!(text >> word >> complete) || word != "complete")
        return false;
    if (!(text >> word >> swaps) || word != "swaps")
        return false;
    record.complete = complete == 1;
    record.stamps.clear();
    double stamp = 0.0;
    while (text >> stamp)
        record.stamps.push_back(stamp);
    return record.stamps.size() == swaps;
}

// Swaps per second between the first and the last counted swap; 0 with fewer than two.
inline double swapsPerSecond(const SwapRecord& record)
{
    if (record.stamps.size() < 2)
        return 0.0;
    double span = record.stamps.back() - record.stamps.front();
    return span > 0.0 ? static_cast<double>(record.stamps.size() - 1) / span : 0.0;
}
