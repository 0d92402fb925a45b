// The scene's clock: the time every animation, the leaf spawner and the frame-rate read-out run
// on (currentTicks). It follows the platform's monotonic clock, which setting the wall clock
// does not move, from the moment the display opened; each frame it advances by the time since
// the frame before. A step longer than a stall (frame_pacer.h: a suspended machine, a stopped
// process, a debugger; or a broken source that went back) advances it by one ordinary frame
// only, so that the scene resumes as it was and nothing pays the pause back. Long steps that go
// on, each under a second, are a display that cannot keep up: after the first two they are
// taken as they are, so the scene does not move in slow motion. The clock and the calendar do
// not run on it: they read the local wall time at every frame.
#pragma once

#include <cstdint>

struct SceneClock {
    uint32_t framesPerSecond = 0; // the frame limit (0: none), part of what a stall is
    uint32_t last = 0;            // the monotonic clock at the previous frame (or the start), ms
    uint32_t ticks = 0;           // the scene's time, ms; 0 at the start
    double typicalStep = 0.0;     // ms: a running mean of the steps taken as they were
    uint32_t longSteps = 0;       // steps in a row longer than a stall
    bool firstFrame = true;       // no frame was drawn yet
    bool stalled = false;         // the latest step was a stall after a drawn frame
};

// The clock starts at 0 at now (the monotonic clock, ms); framesPerSecond 0 or less: no limit.
void startSceneClock(SceneClock& clock, int framesPerSecond, uint32_t now);
// A frame starts at now (ms): returns the scene's time for it and sets stalled. The step to the
// first frame (the scene's building) is cut like a stall but not reported as one.
uint32_t advanceSceneClock(SceneClock& clock, uint32_t now);
// milliseconds of the monotonic clock that the scene does not see (a rest while nobody can see
// the window): the next step is taken as if they had not passed, with no pause to report.
void holdSceneClock(SceneClock& clock, uint32_t milliseconds);
