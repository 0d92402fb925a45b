#include "shell/frame_pacer.h"

static constexpr uint32_t kStallMs = 100;
static constexpr double kStallFrames = 4.0; // typical frames in a stall at least

uint32_t stallLimit(int framesPerSecond, double typicalFrameMs)
{
    uint32_t limit = kStallMs;
    if (framesPerSecond > 0 && 1000u / static_cast<uint32_t>(framesPerSecond) > limit)
        limit = 1000u / static_cast<uint32_t>(framesPerSecond);
    double typical = kStallFrames * typicalFrameMs;
    if (typical > limit)
        limit = typical < 4.0e9 ? static_cast<uint32_t>(typical) : 4000000000u;
    return limit;
}

void startPacing(FramePacer& pacer, int framesPerSecond)
{
    pacer = FramePacer();
    pacer.framesPerSecond = framesPerSecond > 0 ? static_cast<uint32_t>(framesPerSecond) : 0;
}

uint32_t frameDelay(const FramePacer& pacer, uint32_t now)
{
    if (pacer.framesPerSecond == 0 || !pacer.started)
        return 0;
    int32_t ahead = static_cast<int32_t>(pacer.nextStart - now);
    // More than a frame ahead cannot come from the schedule: startFrame begins it again.
    if (ahead <= 0 || ahead > static_cast<int32_t>(1000 / pacer.framesPerSecond + 1))
        return 0;
    return static_cast<uint32_t>(ahead);
}

void startFrame(FramePacer& pacer, uint32_t now)
{
    if (pacer.framesPerSecond == 0)
        return;
    const uint32_t period = 1000 / pacer.framesPerSecond;
    const uint32_t periodCarry = 1000 % pacer.framesPerSecond;
    const int32_t frame = static_cast<int32_t>(period);
    const int32_t stall = static_cast<int32_t>(stallLimit(static_cast<int>(pacer.framesPerSecond)));
    int32_t ahead = static_cast<int32_t>(pacer.nextStart - now);
    // Lateness from a slow frame or a late wake-up on a busy machine is made up by starting the
    // next frames sooner; after a stall (a busy or suspended machine) the schedule begins again
    // here instead of rushing frames to pay back the time lost.
    if (!pacer.started || ahead < -stall || ahead > frame + 1) {
        pacer.nextStart = now;
        pacer.carry = 0;
        pacer.started = true;
    }
    pacer.nextStart += period;
    pacer.carry += periodCarry;
    if (pacer.carry >= pacer.framesPerSecond) {
        pacer.carry -= pacer.framesPerSecond;
        ++pacer.nextStart;
    }
}

int defaultFrameLimit(int refreshRate)
{
    // Rates outside this range are a driver's placeholder, not a display's.
    if (refreshRate >= 20 && refreshRate <= 500)
        return refreshRate;
    return kFallbackFrameLimit;
}
