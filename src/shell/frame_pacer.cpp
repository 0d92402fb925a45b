#include "shell/frame_pacer.h"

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
    int32_t ahead = static_cast<int32_t>(pacer.nextStart - now);
    // A frame late by less than a period is made up by starting the next one sooner; later than
    // that (a stall, a suspended machine) the schedule begins again here.
    if (!pacer.started || ahead < -frame || ahead > frame + 1) {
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
