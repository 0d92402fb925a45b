#include "shell/main_loop.h"

#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "platform/platform.h"
#include "shell/app_state.h"
#include "shell/frame_pacer.h"
#include "shell/scene_assembly.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr uint32_t kWaitSlice = 25; // ms: the longest sleep between two looks at the events

// Test hook (SYLVARA_REPORT_EVENTS): a line on standard error for each input event the loop
// handles, so that a test can see that the saver has come past an event and what it did with
// it, instead of waiting a while and hoping. The name is nullptr for events that are not reported.
static const char* eventName(const SDL_Event& event, char* buffer, size_t size)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        std::snprintf(buffer, size, "key %s %s", event.type == SDL_KEYDOWN ? "press" : "release",
                      SDL_GetKeyName(event.key.keysym.sym));
        return buffer;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        std::snprintf(buffer, size, "button %s %d", event.type == SDL_MOUSEBUTTONDOWN ? "press" : "release",
                      static_cast<int>(event.button.button));
        return buffer;
    case SDL_MOUSEMOTION:
        return "mouse motion";
    case SDL_QUIT:
        return "close request";
    default:
        return nullptr;
    }
}

static void reportEvent(const char* name, uint32_t ticks, bool quit)
{
    if (name)
        std::fprintf(stderr, "Sylvara: event %s at %u ms: %s\n", name, ticks, quit ? "quit" : "ignored");
}

static void quitScene()
{
    kill(*appState.sceneRoot);
    kill(*appState.overlayRoot);
}

bool handleEvent(const SDL_Event& event)
{
    return handleEvent(event, SDL_GetTicks());
}

bool handleEvent(const SDL_Event& event, uint32_t ticks)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        quitScene();
        return true;
    }
    // Exactly 3000 ms is not enough: the first mouse jitter while the screen settles is ignored.
    if (event.type == SDL_MOUSEMOTION && ticks > 3000 && appState.settings->quitOnMouseMove) {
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
    if (onScreen)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    const char* eventReport = std::getenv("SYLVARA_REPORT_EVENTS");
    bool reportEvents = eventReport && *eventReport && std::strcmp(eventReport, "0") != 0;
    char nameBuffer[64];
    uint32_t frames = 0;
    uint32_t firstFrame = 0;

    bool quitting = false;
    dropStartupMotion();
    while (!(quitting && appState.sceneRoot->dead && appState.overlayRoot->dead)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            uint32_t ticks = SDL_GetTicks();
            bool quits = false;
            // A window of the saver's own closes as any window does.
            if (ownWindow && event.type == SDL_QUIT && !quitting) {
                quitScene();
                quits = true;
            } else {
                quits = handleEvent(event, ticks);
            }
            quitting = quitting || quits;
            if (reportEvents)
                reportEvent(eventName(event, nameBuffer, sizeof nameBuffer), ticks, quits);
        }
        int width = 0, height = 0;
        if (hostWindowResized(width, height)) {
            resizeDisplay(*appState.display, width, height);
            fitSceneToDisplay(assembly);
        }
        // XScreenSaver ends a hack with SIGTERM or by destroying its window: quit as on Escape.
        if (!quitting) {
            bool terminated = terminationRequested();
            if (terminated || hostWindowGone()) {
                if (reportEvents)
                    reportEvent(terminated ? "termination request" : "host window gone", SDL_GetTicks(),
                                true);
                quitScene();
                quitting = true;
            }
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
        renderFrame();
    }
    if (reportFrames)
        std::fprintf(stderr, "Sylvara: drew %u frames in %u ms\n", frames, SDL_GetTicks() - firstFrame);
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
    closeDisplay(appState.display);
    delete appState.display;
    appState.display = nullptr;
}
