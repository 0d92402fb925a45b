#include "shell/frame_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A run of frames: `count` frames of `milliseconds` each.
struct FrameRun {
    int count;
    double milliseconds;
};

} // namespace

// The report's median and 99th percentile, read off the bins: within half a bin of the frame
// time that holds the rank, whatever order the frames came in.
TEST(FrameTimes, MedianAndNinetyNinthPercentileOfARun)
{
    struct Case {
        const char* name;
        std::vector<FrameRun> runs;
        double median;
        double p99;
    };
    const Case cases[] = {
        {"steady 60 frames a second", {{600, 16.7}}, 16.7, 16.7},
        {"one slow frame in a hundred is the 99th percentile's edge", {{99, 16.7}, {1, 50.0}}, 16.7, 16.7},
        {"two slow frames in a hundred reach it", {{98, 16.7}, {2, 50.0}}, 16.7, 50.0},
        {"slow frames first count the same", {{2, 50.0}, {98, 16.7}}, 16.7, 50.0},
        {"the median is the middle frame", {{51, 20.0}, {49, 10.0}}, 20.0, 20.0},
        {"a single frame is every percentile", {{1, 33.3}}, 33.3, 33.3},
        {"a stall longer than the bins lands in the last bin", {{100, 10.0}, {5, 12000.0}}, 10.0, 1999.95},
        {"a time below zero counts as zero", {{10, -3.0}}, 0.05, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameTimes times;
        startFrameTimes(times);
        for (const FrameRun& run : c.runs)
            for (int i = 0; i < run.count; ++i)
                addFrameTime(times, run.milliseconds);
        EXPECT_NEAR(frameTimePercentile(times, 0.5), c.median, kFrameTimeBin / 2 + 1e-9);
        EXPECT_NEAR(frameTimePercentile(times, 0.99), c.p99, kFrameTimeBin / 2 + 1e-9);
    }
}

TEST(FrameTimes, NothingRecordedReportsZero)
{
    FrameTimes times;
    addFrameTime(times, 16.0); // before startFrameTimes: not recorded, and nothing is written
    EXPECT_EQ(times.count, 0u);
    EXPECT_EQ(frameTimePercentile(times, 0.5), 0.0);
    startFrameTimes(times);
    EXPECT_EQ(frameTimePercentile(times, 0.99), 0.0);
}
