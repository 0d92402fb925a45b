/*
 * Fills the frame-time histogram and reads percentiles off it: startFrameTimes must size the bins
 * before addFrameTime counts anything.
 */
#include "shell/frame_times.h"

#include <cmath>

void startFrameTimes(FrameTimes& times)
{
    times.bins.assign(kFrameTimeBins, 0);
    times.count = 0;
}

void addFrameTime(FrameTimes& times, double milliseconds)
{
    if (times.bins.empty())
        return;
    // A time of zero or less goes to bin 0; 2.35 ms gives floor(23.5) = 23; anything past the
    // range is clamped to the last bin.
    double bin = milliseconds > 0.0 ? std::floor(milliseconds / kFrameTimeBin) : 0.0;
    size_t index =
        bin < static_cast<double>(kFrameTimeBins - 1) ? static_cast<size_t>(bin) : kFrameTimeBins - 1;
    ++times.bins[index];
    ++times.count;
}

double frameTimePercentile(const FrameTimes& times, double fraction)
{
    if (times.count == 0)
        return 0.0;
    // The rank of the frame asked for, counted from 1: the smallest that covers the fraction.
    double wanted = std::ceil(fraction * static_cast<double>(times.count));
    // With 10 frames and fraction 0.99 the rank is ceil(9.9) = 10; a fraction of 0 still asks for
    // rank 1.
    uint64_t rank = wanted < 1.0 ? 1 : static_cast<uint64_t>(wanted);
    if (rank > times.count)
        rank = times.count;
    uint64_t seen = 0;
    for (size_t i = 0; i < times.bins.size(); ++i) {
        seen += times.bins[i];
        if (seen >= rank)
            return (static_cast<double>(i) + 0.5) * kFrameTimeBin;
    }
    return (static_cast<double>(times.bins.size()) - 0.5) * kFrameTimeBin;
}
