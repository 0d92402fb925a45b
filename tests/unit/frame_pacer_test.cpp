#include "shell/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Runs the loop's use of the pacer on a simulated tick counter: wait what frameDelay says (plus
// `oversleep`, as a late wake-up from the system), note the frame's start, then spend the
// frame's drawing time. Returns the start of each frame.
std::vector<uint32_t> runFrames(int limit, uint32_t start, const std::vector<uint32_t>& drawTimes,
                                uint32_t oversleep = 0)
{
    FramePacer pacer;
    startPacing(pacer, limit);
    std::vector<uint32_t> starts;
    uint32_t now = start;
    for (uint32_t drawTime : drawTimes) {
        uint32_t wait = frameDelay(pacer, now);
        if (wait > 0)
            now += wait + oversleep;
        EXPECT_EQ(frameDelay(pacer, now), 0u) << "the frame is due once its wait is over";
        startFrame(pacer, now);
        starts.push_back(now);
        now += drawTime;
    }
    return starts;
}

std::vector<uint32_t> repeated(uint32_t drawTime, size_t frames)
{
    return std::vector<uint32_t>(frames, drawTime);
}

TEST(FramePacer, HoldsTheRateWithoutDriftOverTheMillisecondGrain)
{
    struct Case {
        int limit;
        uint32_t drawTime;
        uint32_t oversleep;
    };
    // 60 and 75 do not divide 1000: the schedule carries the fractions. A late wake-up or a
    // drawing time close to the period is made up on the next frame.
    for (const Case& c : {Case{60, 0, 0}, Case{60, 3, 0}, Case{60, 3, 1}, Case{75, 10, 2}, Case{24, 40, 1},
                          Case{60, 16, 0}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", drawing " + std::to_string(c.drawTime) +
                     " ms, waking " + std::to_string(c.oversleep) + " ms late");
        std::vector<uint32_t> drawTimes = repeated(c.drawTime, 10 * c.limit + 1);
        std::vector<uint32_t> starts = runFrames(c.limit, 5000, drawTimes, c.oversleep);
        // Ten seconds of frames take ten seconds, give or take the last wake-up.
        uint32_t span = starts.back() - starts.front();
        EXPECT_GE(span, 10000u);
        EXPECT_LE(span, 10000u + c.oversleep + 1);
        for (size_t i = 1; i < starts.size(); ++i)
            ASSERT_LE(starts[i] - starts[i - 1], 1000u / c.limit + 1 + c.oversleep + c.drawTime) << i;
    }
}

// The loop sleeps in short slices and looks at its events between them: asking again during the
// wait neither moves the frame nor lets one through early.
TEST(FramePacer, AskingAgainDuringTheWaitKeepsTheFrameWhereItIs)
{
    FramePacer pacer;
    startPacing(pacer, 1);
    std::vector<uint32_t> starts;
    for (uint32_t now = 0; now < 5000; now += 7) {
        if (frameDelay(pacer, now) == 0) {
            startFrame(pacer, now);
            starts.push_back(now);
        }
    }
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1001, 2002, 3003, 4004}));
}

TEST(FramePacer, AFrameThatRunsLateIsMadeUpByTheNext)
{
    // 60 frames a second; every other frame takes 25 ms, more than its 16.7 ms share.
    // The frames after a quick one (the odd ones) are on time: 120 frames in two seconds.
    std::vector<uint32_t> drawTimes;
    for (int i = 0; i < 122; ++i)
        drawTimes.push_back(i % 2 ? 25 : 2);
    std::vector<uint32_t> starts = runFrames(60, 0, drawTimes);
    EXPECT_GE(starts[121] - starts[1], 2000u);
    EXPECT_LE(starts[121] - starts[1], 2001u);
    // Without the catching up, each pair would take 25 + 16.7 ms, 2.5 seconds in all.
}

// On a busy machine a frame now and then comes two or three periods late (a slow frame, a late
// wake-up): the frames after it catch up, so the rate holds.
TEST(FramePacer, LatenessShortOfAStallIsMadeUp)
{
    std::vector<uint32_t> drawTimes;
    for (int i = 0; i < 200; ++i)
        drawTimes.push_back(i % 4 == 3 ? 45 : 5); // 15 ms a frame on average, under 16.7
    std::vector<uint32_t> starts = runFrames(60, 0, drawTimes);
    // Every fourth frame, the slow one, comes after three quick ones that have caught up: on time.
    EXPECT_GE(starts[183] - starts[3], 3000u);
    EXPECT_LE(starts[183] - starts[3], 3001u);
}

TEST(FramePacer, AStallIsNotPaidBackWithARushOfFrames)
{
    std::vector<uint32_t> drawTimes = repeated(2, 40);
    drawTimes[10] = 500; // the machine was busy for half a second
    std::vector<uint32_t> starts = runFrames(60, 1000, drawTimes);
    EXPECT_EQ(starts[11] - starts[10], 500u) << "the frame after the stall starts at once";
    for (size_t i = 12; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 16u) << "frame " << i;
        EXPECT_LE(starts[i] - starts[i - 1], 17u) << "frame " << i;
    }
}

TEST(FramePacer, DrawingSlowerThanTheLimitNeverWaits)
{
    FramePacer pacer;
    startPacing(pacer, 60);
    uint32_t now = 0;
    for (int i = 0; i < 100; ++i, now += 40) {
        EXPECT_EQ(frameDelay(pacer, now), 0u) << i;
        startFrame(pacer, now);
    }
}

TEST(FramePacer, NoLimitNeverWaits)
{
    for (int limit : {0, -5}) {
        FramePacer pacer;
        startPacing(pacer, limit);
        for (uint32_t now = 0; now < 50; ++now) {
            EXPECT_EQ(frameDelay(pacer, now), 0u);
            startFrame(pacer, now);
        }
    }
}

// SDL's tick counter wraps after 49.7 days; a saver left running that long keeps its pace.
TEST(FramePacer, KeepsThePaceAcrossTheWrapOfTheTickCounter)
{
    std::vector<uint32_t> starts = runFrames(60, 0xFFFFFF00u, repeated(1, 61));
    EXPECT_EQ(starts.back() - starts.front(), 1000u);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 16u) << i;
        EXPECT_LE(starts[i] - starts[i - 1], 17u) << i;
    }
}

TEST(FramePacer, TheDefaultLimitIsThePlausibleRefreshRateElseSixty)
{
    struct Case {
        int refreshRate;
        int limit;
    };
    const Case cases[] = {{0, 60}, {1, 60}, {-1, 60}, {60, 60}, {75, 75}, {144, 144}, {1000, 60}};
    for (const Case& c : cases)
        EXPECT_EQ(defaultFrameLimit(c.refreshRate), c.limit) << c.refreshRate;
}

} // namespace
