#include "shell/frame_pacer.h"

void startPacing(FramePacer& pacer, int framesPerSecond)
{
    pacer = FramePacer();
    pacer.framesPerSecond = framesPerSecond > 0 ? static_cast<uint32_t>(framesPerSecond) : 0;
}

uint32_t frameDelay(FramePacer& pacer, uint32_t now)
{
    if (pacer.framesPerSecond == 0)
        return 0;
    const uint32_t period = 1000 / pacer.framesPerSecond;
    const uint32_t periodCarry = 1000 % pacer.framesPerSecond;
    int32_t ahead = static_cast<int32_t>(pacer.nextStart - now);
    // A frame late by less than a period is made up by starting the next one sooner; later than
    // that (a stall, a suspended machine) the schedule begins again here.
    const int32_t frame = static_cast<int32_t>(period);
    if (!pacer.started || ahead < -frame || ahead > frame + 1) {
        pacer.nextStart = now;
        pacer.carry = 0;
        pacer.started = true;
        ahead = 0;
    }
    pacer.nextStart += period;
    pacer.carry += periodCarry;
    if (pacer.carry >= pacer.framesPerSecond) {
        pacer.carry -= pacer.framesPerSecond;
        ++pacer.nextStart;
    }
    return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

int defaultFrameLimit(int refreshRate)
{
    // Rates outside this range are a driver's placeholder, not a display's.
    if (refreshRate >= 20 && refreshRate <= 500)
        return refreshRate;
    return kFallbackFrameLimit;
}
