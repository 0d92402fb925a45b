#include "shell/scene_clock.h"

#include "shell/frame_pacer.h"

#include <cmath>

static constexpr double kNoLimitFrameMs = 1000.0 / kFallbackFrameLimit; // a first guess at a frame
static constexpr double kMeanWeight = 1.0 / 8.0; // of the newest frame in the running mean
// Long steps this many in a row are the pace of a display that cannot keep up, not a pause;
// a step longer than the slowest frame is a pause all the same.
static constexpr uint32_t kSlowFramesInARow = 3;
static constexpr int32_t kSlowestFrameMs = 1000;

void startSceneClock(SceneClock& clock, int framesPerSecond, uint32_t now)
{
    clock = SceneClock();
    clock.framesPerSecond = framesPerSecond > 0 ? static_cast<uint32_t>(framesPerSecond) : 0;
    clock.last = now;
    clock.typicalStep = framesPerSecond > 0 ? 1000.0 / framesPerSecond : kNoLimitFrameMs;
}

uint32_t advanceSceneClock(SceneClock& clock, uint32_t now)
{
    // Signed, so that the difference survives the 49-day wrap of the millisecond count and a
    // source that went back shows as negative.
    int32_t step = static_cast<int32_t>(now - clock.last);
    clock.last = now;
    uint32_t limit = stallLimit(static_cast<int>(clock.framesPerSecond), clock.typicalStep);
    bool longStep = step < 0 || static_cast<uint32_t>(step) > limit;
    clock.longSteps = longStep ? clock.longSteps + 1 : 0;
    bool stall = longStep && (clock.longSteps < kSlowFramesInARow || step < 0 || step > kSlowestFrameMs);
    uint32_t advance =
        stall ? static_cast<uint32_t>(std::lround(clock.typicalStep)) : static_cast<uint32_t>(step);
    // The mean learns from the frames the scene takes as they are, so that one frame's worth
    // after a pause is an ordinary frame's, however many pauses came before.
    if (!stall)
        clock.typicalStep += (static_cast<double>(step) - clock.typicalStep) * kMeanWeight;
    clock.ticks += advance;
    clock.stalled = stall && !clock.firstFrame;
    clock.firstFrame = false;
    return clock.ticks;
}

void holdSceneClock(SceneClock& clock, uint32_t milliseconds)
{
    clock.last += milliseconds;
}
