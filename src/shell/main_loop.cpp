#include "shell/main_loop.h"

#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "platform/platform.h"
#include "shell/app_state.h"
#include "shell/frame_pacer.h"
#include "shell/frame_times.h"
#include "shell/scene_assembly.h"

#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr uint32_t kWaitSlice = 25;   // ms: the longest sleep between two looks at the events
static constexpr uint32_t kUnseenWait = 100; // ms: the slow timer while nobody can see the window

static void quitScene()
{
    kill(*appState.sceneRoot);
    kill(*appState.overlayRoot);
}

bool handleEvent(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        quitScene();
        return true;
    }
    // Exactly 3000 ms is not enough: the first mouse jitter while the screen settles is ignored.
    if (event.type == SDL_MOUSEMOTION && SDL_GetTicks() > 3000 && appState.settings->quitOnMouseMove) {
        quitScene();
        return true;
    }
    return false;
}

void renderFrame()
{
    renderFrameAt(SDL_GetTicks());
}

void renderFrameAt(uint32_t ticks)
{
    sceneState.currentTicks = ticks;
    // Once XScreenSaver has destroyed the host window there are no pixels left to draw on, and
    // Mesa's software driver stalls on a clear or swap of the vanished drawable. The frames that
    // take the killed scene down then only traverse it: killed nodes draw no meshes.
    bool onScreen = !hostWindowGone();
    updateAll(sceneState.dynamicTextures, sceneState.currentTicks);
    // Where the background covers the view, clearing the colour first only fills every
    // sample twice; the frames that take a killed scene down draw no background and are cleared.
    bool covered = appState.backgroundCoversView && !appState.sceneRoot->killRequested;
    if (onScreen)
        glClear(covered ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -100.0f);
    drawNode(*appState.sceneRoot);
    drawNode(*appState.overlayRoot);
    drawTransparent();
    if (onScreen)
        SDL_GL_SwapBuffers();
}

// Mapping the full-screen window under the pointer makes SDL report a motion of its own. When
// building the scene took the clock past 3000 ms, that motion (read at the first poll) would end
// the saver before anything was shown, with nobody touching the mouse. Motion queued before the
// first frame belongs to the start-up, not to the user: it is dropped; keys are kept.
static void dropStartupMotion()
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
}

void runMainLoop(SceneAssembly& assembly, int frameLimit, bool ownWindow)
{
    // Asking the driver to hold swaps to the display (openDisplay) does not reach every driver:
    // the pacer sleeps away what is left of each frame's time instead of drawing unseen frames.
    FramePacer pacer;
    startPacing(pacer, frameLimit);
    const char* report = std::getenv("SYLVARA_REPORT_FRAMES");
    bool reportFrames = report && *report && std::strcmp(report, "0") != 0;
    uint32_t frames = 0;
    uint32_t firstFrame = 0;
    // Frame times on the monotonic clock, for the report; the gap across a rest is not one.
    FrameTimes frameTimes;
    if (reportFrames)
        startFrameTimes(frameTimes);
    std::chrono::steady_clock::time_point lastStart;
    bool lastStartKnown = false;
    // While nobody can see the window the saver draws nothing; the time it rests is kept out of
    // the scene's time, so that the animations go on from where they stood.
    watchOutputVisibility();
    uint32_t restedMs = 0;

    bool quitting = false;
    dropStartupMotion();
    while (!(quitting && appState.sceneRoot->dead && appState.overlayRoot->dead)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // A window of the saver's own closes as any window does.
            if (event.type == SDL_SYSWMEVENT)
                noteWindowMessage(event.syswm.msg);
            if (ownWindow && event.type == SDL_QUIT && !quitting) {
                quitScene();
                quitting = true;
            } else if (handleEvent(event)) {
                quitting = true;
            }
        }
        int width = 0, height = 0;
        if (hostWindowResized(width, height)) {
            resizeDisplay(*appState.display, width, height);
            fitSceneToDisplay(assembly);
        }
        // XScreenSaver ends a hack with SIGTERM or by destroying its window: quit as on Escape.
        if (!quitting && (terminationRequested() || hostWindowGone())) {
            quitScene();
            quitting = true;
        }
        if (!quitting && outputUnseen()) {
            uint32_t restStart = SDL_GetTicks();
            waitWhileUnseen(kUnseenWait);
            restedMs += SDL_GetTicks() - restStart;
            lastStartKnown = false;
            continue;
        }
        // The frames that take the scene down show black: they are not held back. The wait is
        // slept in slices, so that under a low limit a key, a close request or SIGTERM is still
        // answered at once.
        uint32_t wait = quitting ? 0 : frameDelay(pacer, SDL_GetTicks());
        if (wait > 0) {
            SDL_Delay(wait < kWaitSlice ? wait : kWaitSlice);
            continue;
        }
        uint32_t start = SDL_GetTicks();
        startFrame(pacer, start);
        if (frames++ == 0)
            firstFrame = start;
        if (reportFrames) {
            auto now = std::chrono::steady_clock::now();
            if (lastStartKnown)
                addFrameTime(frameTimes, std::chrono::duration<double, std::milli>(now - lastStart).count());
            lastStart = now;
            lastStartKnown = true;
        }
        renderFrameAt(start - restedMs);
    }
    if (reportFrames) {
        std::fprintf(stderr, "Sylvara: drew %u frames in %u ms\n", frames, SDL_GetTicks() - firstFrame);
        std::fprintf(stderr, "Sylvara: frame time median %.1f ms, 99th percentile %.1f ms\n",
                     frameTimePercentile(frameTimes, 0.5), frameTimePercentile(frameTimes, 0.99));
        std::fprintf(stderr, "Sylvara: rested %u ms while nobody could see the window\n", restedMs);
    }
    releaseScene();
}

void releaseScene()
{
    delete appState.settings;
    appState.settings = nullptr;
    delete appState.sceneRoot;
    appState.sceneRoot = nullptr;
    delete appState.overlayRoot;
    appState.overlayRoot = nullptr;
    appState.backgroundCoversView = false;
    closeDisplay(appState.display);
    delete appState.display;
    appState.display = nullptr;
}
