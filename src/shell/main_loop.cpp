#include "shell/main_loop.h"

#include "content/content_state.h"
#include "content/local_time.h"
#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "platform/platform.h"
#include "shell/app_state.h"
#include "shell/frame_pacer.h"
#include "shell/frame_times.h"
#include "shell/overlay_cache.h"
#include "shell/scene_assembly.h"

#include <GL/gl.h>
#include <GL/glext.h> // GL_SAMPLES (GL 1.3); Windows' gl.h stops at 1.1
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

static constexpr uint32_t kWaitSlice = 25;           // ms: the longest sleep between two looks at the events
static constexpr uint32_t kUnseenWait = 100;         // ms: the slow timer while nobody can see the window
static constexpr uint32_t kReportInterval = 1000;    // ms between two scene reports
static constexpr size_t kReportedLeaves = 6;         // leaves whose start cells the report names
static constexpr uint32_t kFirstLeavesAlive = 30000; // ms of scene time while the first ones surely live

std::string sceneReport(const SceneNode* spawner)
{
    size_t leaves = 0;
    if (spawner) {
        for (const SceneNode* leaf : spawner->children)
            leaves += leaf->killRequested ? 0 : 1;
    }
    char rate[16] = "-";
    if (contentState.shownRate >= 0)
        std::snprintf(rate, sizeof rate, "%d", static_cast<int>(contentState.shownRate));
    std::tm local = readLocalTime();
    char line[200];
    std::snprintf(line, sizeof line,
                  "Sylvara: at %u ms, scene %u ms, %zu leaves, fps %s, local %04d-%02d-%02d %02d:%02d:%02d",
                  monotonicMilliseconds() - appState.displayOpenedAt, sceneState.currentTicks, leaves, rate,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    std::string report = line;
    // The start cells of the run's first six leaves (alive for 35 s): what tells two copies'
    // random sequences apart.
    if (spawner && spawner->children.size() >= kReportedLeaves &&
        sceneState.currentTicks < kFirstLeavesAlive) {
        report += ", first leaves y/z";
        for (size_t i = 0; i < kReportedLeaves; ++i) {
            const Transform& placed = spawner->children[i]->transform;
            std::snprintf(line, sizeof line, " %.0f/%.0f", placed.translation[1], placed.translation[2]);
            report += line;
        }
    }
    return report;
}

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

// The monotonic clock since the display opened, ms: what the 3000 ms rule for mouse motion counts.
static uint32_t sinceDisplayOpened()
{
    return monotonicMilliseconds() - appState.displayOpenedAt;
}

void reportShutdownStep(const char* step)
{
    std::fprintf(stderr, "Sylvara: %s at %u ms\n", step, sinceDisplayOpened());
}

static void quitScene()
{
    kill(*appState.sceneRoot);
    kill(*appState.overlayRoot);
}

bool handleEvent(const SDL_Event& event)
{
    return handleEvent(event, sinceDisplayOpened());
}

bool handleEvent(const SDL_Event& event, uint32_t ticks)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        quitScene();
        return true;
    }
    // Exactly 3000 ms is not enough: the first mouse jitter while the screen settles is ignored.
    // Counted on the monotonic clock from the display's opening: a wall clock set back must not
    // keep the mouse from working.
    if (event.type == SDL_MOUSEMOTION && ticks > 3000 && appState.settings->quitOnMouseMove) {
        quitScene();
        return true;
    }
    return false;
}

void renderFrame()
{
    uint32_t ticks = advanceSceneClock(appState.sceneClock, monotonicMilliseconds());
    renderFrameAt(ticks, appState.sceneClock.stalled);
}

void renderFrameAt(uint32_t ticks, bool afterStall)
{
    sceneState.currentTicks = ticks;
    sceneState.afterStall = afterStall;
    // Once XScreenSaver has destroyed the host window there are no pixels left to draw on, and
    // Mesa's software driver stalls on a clear or swap of the vanished drawable. The frames that
    // take the killed scene down then only traverse it: killed nodes draw no meshes.
    bool onScreen = !hostWindowGone();
    updateAll(sceneState.dynamicTextures, sceneState.currentTicks);
    // Where the background covers the view, clearing the colour first only fills every
    // sample twice; the frames that take a killed scene down draw no background and are cleared.
    bool covered = appState.backgroundCoversView && !appState.sceneRoot->killRequested;
    // The overlay goes first: a picture of it that changed is taken in the back buffer before
    // the scene covers that place (overlay_cache.h); it is drawn over the finished scene.
    OverlayCache* overlay = appState.overlayCache;
    if (overlay) {
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -100.0f);
        prepareOverlay(*overlay, *appState.overlayRoot, onScreen);
    }
    if (onScreen)
        glClear(covered ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -100.0f);
    drawNode(*appState.sceneRoot);
    if (overlay)
        finishSceneUnderOverlay(*overlay);
    else
        drawNode(*appState.overlayRoot);
    drawTransparent();
    if (overlay)
        drawOverlay(*overlay);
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
    uint32_t nextReport = 0;
    startSceneClock(appState.sceneClock, frameLimit, appState.displayOpenedAt);
    // From here on the loop answers a termination request itself, between two frames.
    endStartup();
    // Frame times on the monotonic clock, for the report; the gap across a rest is not one.
    FrameTimes frameTimes;
    if (reportFrames) {
        startFrameTimes(frameTimes);
        // What each frame fills: two builds (or two systems) compare only at the same size and
        // the same samples a pixel.
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES, &samples);
        if (appState.display)
            std::fprintf(stderr, "Sylvara: drawing %d x %d pixels, %d samples a pixel\n",
                         appState.display->width, appState.display->height, static_cast<int>(samples));
    }
    uint64_t lastStartNs = 0;
    // While nobody can see the window the saver draws nothing; the time it rests is kept out of
    // the scene's time, so that the animations go on from where they stood.
    watchOutputVisibility();
    uint32_t restedMs = 0;

    bool quitting = false;
    uint32_t framesBeforeQuit = 0;
    uint32_t quitAt = 0;
    bool quitNoted = false;
    dropStartupMotion();
    while (!(quitting && appState.sceneRoot->dead && appState.overlayRoot->dead)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            uint32_t ticks = sinceDisplayOpened();
            bool quits = false;
            // A window of the saver's own closes as any window does.
            if (event.type == SDL_SYSWMEVENT)
                noteWindowMessage(event.syswm.msg);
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
                    reportEvent(terminated ? "termination request" : "host window gone", sinceDisplayOpened(),
                                true);
                quitScene();
                quitting = true;
            }
        }
        if (quitting && !quitNoted) {
            quitNoted = true;
            framesBeforeQuit = frames;
            quitAt = monotonicMilliseconds();
        }
        if (!quitting && outputUnseen()) {
            uint32_t restStart = monotonicMilliseconds();
            waitWhileUnseen(kUnseenWait);
            uint32_t rested = monotonicMilliseconds() - restStart;
            restedMs += rested;
            holdSceneClock(appState.sceneClock, rested);
            lastStartNs = 0;
            continue;
        }
        // The frames that take the scene down show black: they are not held back. The wait is
        // slept in slices, so that under a low limit a key, a close request or SIGTERM is still
        // answered at once.
        uint32_t wait = quitting ? 0 : frameDelay(pacer, monotonicMilliseconds());
        if (wait > 0) {
            SDL_Delay(wait < kWaitSlice ? wait : kWaitSlice);
            continue;
        }
        uint32_t start = monotonicMilliseconds();
        startFrame(pacer, start);
        if (frames++ == 0) {
            firstFrame = start;
            nextReport = start;
        }
        if (reportFrames) {
            uint64_t nowNs = monotonicNanoseconds();
            if (lastStartNs != 0)
                addFrameTime(frameTimes, static_cast<double>(nowNs - lastStartNs) / 1e6);
            lastStartNs = nowNs;
        }
        renderFrame();
        if (reportFrames && !quitting && static_cast<int32_t>(start - nextReport) >= 0) {
            std::fprintf(stderr, "%s\n", sceneReport(assembly.spawner).c_str());
            nextReport = start + kReportInterval;
        }
    }
    if (reportFrames) {
        // The frames that take the scene down are not held to the limit: the rate of the
        // saver at work is the one before the quit.
        std::fprintf(stderr, "Sylvara: drew %u frames in %u ms (%u frames in %u ms before the quit)\n",
                     frames, monotonicMilliseconds() - firstFrame, framesBeforeQuit,
                     framesBeforeQuit > 0 ? quitAt - firstFrame : 0);
        std::fprintf(stderr, "Sylvara: frame time median %.1f ms, 99th percentile %.1f ms\n",
                     frameTimePercentile(frameTimes, 0.5), frameTimePercentile(frameTimes, 0.99));
        std::fprintf(stderr, "Sylvara: rested %u ms while nobody could see the window\n", restedMs);
    }
    if (reportEvents)
        reportShutdownStep("frames ended");
    releaseScene();
    if (reportEvents)
        reportShutdownStep("display closed");
}

void releaseScene()
{
    if (appState.overlayCache)
        releaseOverlayCache(*appState.overlayCache);
    appState.overlayCache = nullptr;
    delete appState.settings;
    appState.settings = nullptr;
    delete appState.sceneRoot;
    appState.sceneRoot = nullptr;
    delete appState.overlayRoot;
    appState.overlayRoot = nullptr;
    appState.backgroundCoversView = false;
    releaseBackgroundCache(appState.backgroundCache);
    closeDisplay(appState.display);
    delete appState.display;
    appState.display = nullptr;
}
