// The frame times of a run, for the report at its end (SYLVARA_REPORT_FRAMES): the time from
// the start of one frame to the start of the next, counted in bins of kFrameTimeBin up to
// kFrameTimeBins bins (longer times land in the last bin). The bins are made once, so that
// recording a frame allocates nothing; a percentile is read off the counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr double kFrameTimeBin = 0.1;    // milliseconds per bin
constexpr size_t kFrameTimeBins = 20000; // 2 s; the last bin holds every longer time

struct FrameTimes {
    std::vector<uint32_t> bins; // frames per bin; empty until startFrameTimes
    uint64_t count = 0;         // frames recorded
};

void startFrameTimes(FrameTimes& times);
void addFrameTime(FrameTimes& times, double milliseconds); // ignored before startFrameTimes
// The time that the given fraction (0.5: the median, 0.99) of the recorded frames do not
// exceed, in milliseconds: the middle of its bin; 0 when nothing was recorded.
double frameTimePercentile(const FrameTimes& times, double fraction);
