// The full-screen mode's loop: drain the events, draw a frame, repeat. Escape (or mouse
// motion after 3000 ms, when the settings allow it) kills both roots; frames go on until the
// scene graph has taken both trees down, then the scene, settings and display are released.
// Frames are held to a limit (frame_pacer.h) and drawn at the scene's time (scene_clock.h).
// With SYLVARA_REPORT_FRAMES set (not "0") it prints "Sylvara: drew N frames in M ms (N2 frames
// in M2 ms before the quit)" on standard error at the end, M from the first frame on the
// monotonic clock, N2 and M2 the frames and time up to the quit (Escape, a close or termination
// request), and once a second a line on the scene (reportScene).
// With SYLVARA_REPORT_EVENTS set (not "0") it prints "Sylvara: event WHAT at T ms: quit" (or
// ": ignored") for every key, mouse button, mouse motion and close request it handles, and when a
// termination request or the host window's end makes it quit; T is the monotonic clock's
// milliseconds since the display opened. Then the steps of its ending: "Sylvara: frames ended at
// T ms" (the scene is down), "Sylvara: display closed at T ms" (SDL_Quit has returned) and, from
// the saver's entry, "Sylvara: main returned at T ms".
#pragma once

#include <SDL.h>
#include <cstdint>
#include <string>

struct SceneAssembly;
struct SceneNode;

// Runs until both roots are dead. frameLimit: frames per second at most, 0 for no limit.
// ownWindow: the saver runs in a window of its own (--window), which a window-close request ends
// as Escape does. A host window that changes size is followed: the display's projection and the
// assembly's overlay anchors are recomputed for the new shape.
void runMainLoop(SceneAssembly& assembly, int frameLimit = 0, bool ownWindow = false);
void renderFrame(); // one frame at the scene clock's next time (appState.sceneClock)
// One frame with currentTicks = ticks (milliseconds): the frame the loop draws, for a caller that
// runs its own clock (the soak harness). afterStall: the frame follows a stall (a pause).
void renderFrameAt(uint32_t ticks, bool afterStall = false);
// "Sylvara: at T ms, scene S ms, N leaves, fps R, local YYYY-MM-DD HH:MM:SS": T the monotonic
// clock since the display opened, S the scene's time, N the spawner's leaves (spawner may be
// null: 0), R what the frame-rate read-out shows ("-" before its first read-out or without
// one), and the local wall time as the clock and calendar read it; in the first 30 s, once six
// leaves were made, ", first leaves y/z Y/Z ..." their six start cells. One line, for tests.
std::string sceneReport(const SceneNode* spawner);
// With SYLVARA_REPORT_EVENTS: "Sylvara: STEP at T ms" on standard error, T as for the events;
// the steps of the ending ("frames ended", "display closed", "main returned").
void reportShutdownStep(const char* step);
// The shutdown once both roots are dead: deletes the settings and both roots, closes the display.
void releaseScene();
// Handles one event: Escape, or mouse motion when the settings allow it, kills both roots.
// True when it did, so that the caller starts quitting.
bool handleEvent(const SDL_Event& event);
bool handleEvent(const SDL_Event& event, uint32_t ticks); // ticks: ms since the display opened (monotonic)
