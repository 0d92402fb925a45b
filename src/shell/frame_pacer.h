// The frame limit. Where the driver does not hold swaps to the display's refresh (software GL,
// many virtual machines, some drivers), the loop would draw frames nobody sees as fast as it
// can. The pacer schedules each frame's start against a target time that advances by exactly
// 1000 / limit milliseconds a frame, so the rate does not drift with the millisecond grain of
// the tick counter or with late wake-ups on a busy machine; after a stall (more than 100 ms, or
// one frame when frames are longer) the schedule starts afresh from now instead of rushing
// frames to pay back the time lost. Tick differences are taken as signed
// 32-bit values, so the schedule survives the 49-day wrap of the counter.
#pragma once

#include <cstdint>

constexpr int kFallbackFrameLimit = 60; // frames per second when the refresh rate is unknown

struct FramePacer {
    uint32_t framesPerSecond = 0; // 0: no limit
    uint32_t nextStart = 0;       // tick at which the next frame is due, ms
    uint32_t carry = 0;           // fraction of a millisecond owed to nextStart, in 1/framesPerSecond ms
    bool started = false;         // nextStart holds a time
};

void startPacing(FramePacer& pacer, int framesPerSecond); // 0 or less: no limit
// The milliseconds from now (the tick counter, ms) until the next frame is due; 0 when it is
// due or there is no limit. The loop may sleep part of it, handle what came in, and ask again.
uint32_t frameDelay(const FramePacer& pacer, uint32_t now);
// A gap between two frames longer than this is a stall (a busy or suspended machine, a stopped
// process, a debugger), ms: 100 ms, or one frame when frames are longer, or four of the frames
// the loop has been drawing lately (typicalFrameMs, 0 when not known), so that the frames of a
// slow display are not taken for stalls. The pacer and the scene's clock both ask here.
uint32_t stallLimit(int framesPerSecond, double typicalFrameMs = 0.0);
// A frame starts now: schedules the one after it.
void startFrame(FramePacer& pacer, uint32_t now);
// The default limit: the display's refresh rate in Hz when it is known and plausible, else 60.
int defaultFrameLimit(int refreshRate);
