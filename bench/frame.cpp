// Frame-rate harness: the whole scene against the ceiling of this machine, side by side in one
// run, on a 1280 x 800 full-screen display (a private virtual X server when there is none).
//   scene      the saver's own scene (real packs of the installation tree, calendar, digital
//              clock and frame-rate read-out all on) drawn by the saver's frame function, after a
//              warm-up of 40 s of scene time, stepped 100 ms a frame, that fills the sky with
//              leaves; 20 s of frames.
//   bare       the same scene, the same leaves, with the overlay tree and its cache left out of
//              the frame and the generated textures that only the overlay draws with (the
//              calendar's Fire) not generated: what every overlay off costs; 20 s, in turns with
//              the scene frame by frame.
//   reference  on the same display, opened the same way: each frame only a clear and one
//              full-screen quad with a 2048 x 1024 texture (the background pictures' size), drawn
//              without the depth test as a one-picture program draws it; 20 s. For information,
//              the same quad with the saver's depth test on takes turns with them too.
//              The reference takes turns with the scene and bare frames in slices of one second
//              (two for the scene and bare frames together), so a changing machine load hits
//              all; scene and bare frames alternate one by one, as one-second slices of each let
//              the load of a second move their ratio by several hundredths.
//              Then 100 frames of the scene taken apart: the processor time of each stage of
//              the frame (COST lines, for information).
//   startup    the real saver executable and display_floor (a program that only opens the same
//              display and swaps one cleared frame) in turns, three times each: from exec to the
//              first frame on the screen, and the peak resident memory of each once it runs.
//              The first frame is seen when the X server reports drawing (DAMAGE) and the
//              screen is no longer black: nothing is asked of the server in between, so the
//              watch takes nothing from the programs it times. A START line gives each turn.
//              --starts N starts each N times; --only startup measures the start-up alone.
// bench/outside.cpp measures the scene against the reference from outside: the real executable
// and a one-quad program, their swaps counted (docs/benchmarks.md: why the two differ).
// Prints METRIC scene_fps, bare_scene_fps, reference_fps, scene_fps_vs_reference,
// scene_fps_vs_bare, startup_ms, floor_startup_ms, startup_over_floor_ms, peak_rss_mb,
// floor_rss_mb, rss_over_floor_mb.
#include "display/display.h"
#include "dyntex/dynamic_texture.h"
#include "resources/resource_manager.h"
#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "shell/main_loop.h"
#include "shell/overlay_cache.h"
#include "shell/scene_assembly.h"
#include "shell/settings.h"
#include "reference_picture.h"
#include "support/e2e_support.h"
#include "support/overlay_settings.h"
#include "support/test_support.h"
#include "x_screen/x_screen.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 20.0;     // measured time of each side
    double sceneWarmup = 40.0; // scene time before the scene is measured: a leaf lives 35 s
    std::string child;         // "frames" in the measuring child process
    std::string installDir;    // the installation tree with the packs and the executable
    int starts = 3;            // starts of each program for the start-up figures
    bool startupOnly = false;  // --only startup: the start-up figures alone
};

// build*/bench/bench_frame -> build*/bench/display_floor/display_floor
std::string floorProgram()
{
    std::string self = executablePath();
    return self.substr(0, self.rfind('/')) + "/display_floor/display_floor";
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The quad the background lies on, textured like a background picture: 2048 x 1024, 200 units
// away and a little larger than the view.
struct ReferenceQuad {
    GLuint texture = 0;
    double halfWidth = 0.0;
    double halfHeight = 0.0;
};

ReferenceQuad makeReferenceQuad(const Display& display)
{
    ReferenceQuad quad;
    quad.texture = makeReferencePicture(2048, 1024);
    quad.halfHeight = -viewEdgeY(display, -200.0) * 1.05;
    quad.halfWidth = -viewEdgeX(display, -200.0) * 1.05;
    return quad;
}

// As a program that only shows one picture draws it: without the depth test. With the saver's
// baseline (depth test and writes on) the quad paid a depth read and write for every sample,
// a quarter of the frame under 4x multisampling, and the scene looked that much nearer its
// ceiling than it is.
void drawReferenceFrame(const ReferenceQuad& quad, bool depthTested = false)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -100.0f);
    glBindTexture(GL_TEXTURE_2D, quad.texture);
    if (!depthTested)
        glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 1.0);
    glVertex3d(-quad.halfWidth, -quad.halfHeight, -100.0);
    glTexCoord2d(1.0, 1.0);
    glVertex3d(quad.halfWidth, -quad.halfHeight, -100.0);
    glTexCoord2d(1.0, 0.0);
    glVertex3d(quad.halfWidth, quad.halfHeight, -100.0);
    glTexCoord2d(0.0, 0.0);
    glVertex3d(-quad.halfWidth, quad.halfHeight, -100.0);
    glEnd();
    glEnable(GL_DEPTH_TEST);
    SDL_GL_SwapBuffers();
}

// Frames drawn by frame() in `seconds`, events drained as the main loop does.
template <typename Frame> long framesIn(double seconds, Frame frame)
{
    long frames = 0;
    Clock::time_point start = Clock::now();
    while (secondsSince(start) < seconds) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        frame();
        ++frames;
    }
    return frames;
}

// Frames and seconds of one side of the measurement.
struct Side {
    long frames = 0;
    double seconds = 0.0;
};

template <typename Frame> void addSlice(Side& side, double seconds, Frame frame)
{
    Clock::time_point start = Clock::now();
    side.frames += framesIn(seconds, frame);
    side.seconds += secondsSince(start);
}

// Scene and bare frames in turns, frame by frame, for `seconds`: each frame's time (its events
// drained, drawn, swapped) counts for its side. Load that changes within a second hits both alike.
template <typename Frame, typename ToBare, typename ToScene>
void addAlternating(Side& scene, Side& bare, double seconds, Frame frame, ToBare toBare, ToScene toScene)
{
    Clock::time_point start = Clock::now();
    while (secondsSince(start) < seconds) {
        for (int turn = 0; turn < 2; ++turn) {
            Side& side = turn == 0 ? scene : bare;
            if (turn == 1)
                toBare();
            Clock::time_point begin = Clock::now();
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            frame();
            side.seconds += secondsSince(begin);
            ++side.frames;
            if (turn == 1)
                toScene();
        }
    }
}

// Processor time of the whole process (the driver's rasterising threads included), seconds.
double processorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Where a frame's processor time goes: the saver's frame taken apart into its stages, each
// finished (glFinish) and timed on its own, over `frames` frames. Processor time, not wall
// time, so that other work on the machine hardly moves it. Prints one COST line per stage.
void printFrameCosts(uint32_t offset, int frames)
{
    // The overlay is taken apart as the frame draws it: its tree walked (and any picture that
    // changed taken) before the clear, its pictures drawn after the transparent pass; without a
    // cache, its tree is drawn after the scene and the last stage is empty.
    const char* const stages[] = {"dynamic_textures", "overlay_tree",     "clear", "background", "leaves",
                                  "transparent_pass", "overlay_pictures", "swap"};
    constexpr int kStages = sizeof stages / sizeof stages[0];
    double spent[kStages] = {};
    OverlayCache* overlay = appState.overlayCache;
    for (int frame = 0; frame < frames; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        int stage = 0;
        double mark = processorSeconds();
        auto finish = [&] {
            glFinish();
            double now = processorSeconds();
            spent[stage++] += now - mark;
            mark = now;
        };
        sceneState.currentTicks = SDL_GetTicks() + offset;
        updateAll(sceneState.dynamicTextures, sceneState.currentTicks);
        finish();
        if (overlay) {
            glLoadIdentity();
            glTranslatef(0.0f, 0.0f, -100.0f);
            prepareOverlay(*overlay, *appState.overlayRoot, true);
        }
        finish();
        glClear(appState.backgroundCoversView ? GL_DEPTH_BUFFER_BIT
                                              : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -100.0f);
        finish();
        drawNode(*appState.sceneRoot->children.at(0));
        finish();
        drawNode(*appState.sceneRoot->children.at(1));
        if (overlay)
            finishSceneUnderOverlay(*overlay);
        else
            drawNode(*appState.overlayRoot);
        finish();
        drawTransparent();
        finish();
        if (overlay)
            drawOverlay(*overlay);
        finish();
        SDL_GL_SwapBuffers();
        finish();
    }
    for (int i = 0; i < kStages; ++i)
        std::printf("COST %s %.2f ms\n", stages[i], 1000.0 * spent[i] / frames);
}

// The GL names of the generated textures that the node's subtree draws with.
void collectDynamicTextures(const SceneNode& node, std::vector<GLuint>& textures)
{
    for (const MeshPart* part : node.meshParts)
        if (part->dynamicTexture && part->texture != 0)
            textures.push_back(part->texture);
    for (const SceneNode* child : node.children)
        collectDynamicTextures(*child, textures);
}

// The generated textures left when the overlay is off: those that the overlay tree alone draws
// with (the calendar's Fire) are taken out, so that their generators do not run.
DynamicTextureManager withoutOverlayTextures(const DynamicTextureManager& manager)
{
    std::vector<GLuint> overlay, scene;
    collectDynamicTextures(*appState.overlayRoot, overlay);
    collectDynamicTextures(*appState.sceneRoot, scene);
    auto has = [](const std::vector<GLuint>& list, GLuint texture) {
        return std::find(list.begin(), list.end(), texture) != list.end();
    };
    DynamicTextureManager bare;
    for (size_t i = 0; i < manager.textures.size(); ++i) {
        const GLuint texture = manager.textures[i]->glTexture;
        if (has(overlay, texture) && !has(scene, texture))
            continue;
        bare.textures.push_back(manager.textures[i]);
        bare.names.push_back(manager.names[i]);
        bare.counts.push_back(manager.counts[i]);
    }
    return bare;
}

// One display, one GL context: the scene is built and its sky filled in stepped scene time, then
// the reference and the scene take turns in slices, so that all see the same share of a machine
// whose load changes; inside the scene's slices scene and bare frames alternate. The bare frame
// is the same frame with an empty overlay tree in place of the real one, no overlay cache and
// without the generated textures only the overlay uses: the same leaves, the same background,
// nothing of the overlay drawn or generated.
int runChild(const Options& options)
{
    setBaseDirectory(sceneState.resourceManager, options.installDir + "/");
    appState.settings = new Settings(everyOverlaySettings());
    appState.display = openDisplay(0, 0, 0);
    SceneAssembly assembly;
    buildScene(assembly);
    ReferenceQuad quad = makeReferenceQuad(*appState.display);

    // Scene time runs ahead in 100 ms steps until the sky is full, then on with the real clock.
    uint32_t ticks = SDL_GetTicks();
    for (double warmed = 0.0; warmed < options.sceneWarmup * 1000.0; warmed += 100.0) {
        ticks += 100;
        renderFrameAt(ticks);
    }
    const uint32_t offset = ticks - SDL_GetTicks(); // unsigned: wraps alike either way
    auto sceneFrame = [offset] { renderFrameAt(SDL_GetTicks() + offset); };

    SceneNode* overlay = appState.overlayRoot;
    OverlayCache* overlayCache = appState.overlayCache;
    SceneNode noOverlay;
    const DynamicTextureManager allTextures = sceneState.dynamicTextures;
    const DynamicTextureManager bareTextures = withoutOverlayTextures(allTextures);
    std::printf("OVERLAY_TEXTURES %zu generated, not on the bare side\n",
                allTextures.textures.size() - bareTextures.textures.size());
    Side scene, bare, reference, depthTested;
    const double slice = 1.0;
    for (double done = 0.0; done < options.seconds; done += slice) {
        addSlice(reference, slice, [&quad] { drawReferenceFrame(quad); });
        addSlice(depthTested, slice, [&quad] { drawReferenceFrame(quad, true); });
        addAlternating(
            scene, bare, 2.0 * slice, sceneFrame,
            [&] {
                appState.overlayRoot = &noOverlay;
                appState.overlayCache = nullptr;
                sceneState.dynamicTextures = bareTextures;
            },
            [&] {
                // Frames neither make nor drop generated textures, so the whole set can be put
                // back as it was.
                if (sceneState.dynamicTextures.textures != bareTextures.textures) {
                    std::fprintf(stderr, "bench_frame: the bare frames changed the generated textures\n");
                    _exit(1);
                }
                sceneState.dynamicTextures = allTextures;
                appState.overlayCache = overlayCache;
                appState.overlayRoot = overlay;
            });
    }
    printFrameCosts(offset, 100);
    SceneNode& spawner = *appState.sceneRoot->children.at(1)->children.at(0);
    std::printf("SCENE %.2f\nBARE %.2f\nREFERENCE %.2f\nLEAVES %zu\n", scene.frames / scene.seconds,
                bare.frames / bare.seconds, reference.frames / reference.seconds, spawner.children.size());
    // For information: the reference as it was drawn before, with the saver's depth test on.
    std::printf("REFERENCE_DEPTH_TESTED %.2f (the reference draws %.3f times its frames)\n",
                depthTested.frames / depthTested.seconds,
                (reference.frames / reference.seconds) / (depthTested.frames / depthTested.seconds));
    std::fflush(stdout);
    _exit(0); // the measurement is all this process is for
}

struct FrameRates {
    double scene = -1.0;
    double bare = -1.0;
    double reference = -1.0;
};

// Runs this program again as the measuring child (a fresh process, display and context) and
// reads its figures; false when it failed.
bool measureFrames(const Options& options, FrameRates& rates)
{
    std::string command = "'" + executablePath() + "' --child frames";
    command += " --seconds " + std::to_string(options.seconds);
    command += " --warmup " + std::to_string(options.sceneWarmup);
    command += " --install '" + options.installDir + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::fputs(line, stdout);
        if (std::strncmp(line, "SCENE ", 6) == 0)
            rates.scene = std::atof(line + 6);
        if (std::strncmp(line, "BARE ", 5) == 0)
            rates.bare = std::atof(line + 5);
        if (std::strncmp(line, "REFERENCE ", 10) == 0)
            rates.reference = std::atof(line + 10);
    }
    return pclose(pipe) == 0 && rates.scene > 0.0 && rates.bare > 0.0 && rates.reference > 0.0;
}

long peakResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

struct Startup {
    double ms = -1.0;     // exec to the first frame on the screen
    double peakMb = -1.0; // peak resident memory once it runs
};

// Starts a program and watches the screen: exec to its first frame, then its peak resident
// memory after `running` seconds. False when it drew nothing within 30 s.
bool measureOneStart(XScreen* x, const std::string& program, const std::vector<std::string>& env,
                     double running, Startup& startup)
{
    while (screenDrawn(x)) // a black screen to start from
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool drawn = waitUntilDrawn(x, 30.0);
    startup.ms = secondsSince(start) * 1000.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(running));
    startup.peakMb = peakResidentKilobytes(pid) / 1024.0;
    ::kill(pid, SIGKILL); // POSIX kill, beside the scene's kill(SceneNode&)
    waitpid(pid, nullptr, 0);
    return drawn && startup.peakMb > 0.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The real saver with every overlay on and the display floor take turns, options.starts starts
// each; the medians of each. The saver runs ten seconds before its memory is read, the floor one.
bool measureStartup(const Options& options, Startup& saver, Startup& floorStart)
{
    SaverSandbox sandbox;
    setInstallPath(sandbox, options.installDir);
    writeSettings(sandbox, everyOverlaySettings());
    const std::vector<std::string> saverEnv = {"SYLVARA_REGISTRY_ROOT=" + sandbox.registryRoot,
                                               "XDG_CONFIG_HOME=" + sandbox.configHome};

    XScreen* x = openXScreen();
    if (!x)
        return false;
    std::vector<double> saverMs, saverMb, floorMs, floorMb;
    bool ok = true;
    for (int round = 0; round < options.starts && ok; ++round) {
        Startup one;
        ok = measureOneStart(x, floorProgram(), {}, 1.0, one);
        floorMs.push_back(one.ms);
        floorMb.push_back(one.peakMb);
        ok = ok && measureOneStart(x, options.installDir + "/Sylvara", saverEnv, 10.0, one);
        saverMs.push_back(one.ms);
        saverMb.push_back(one.peakMb);
        if (ok)
            std::printf("START %d: floor %.0f ms, saver %.0f ms (%+.0f)\n", round + 1, floorMs.back(),
                        saverMs.back(), saverMs.back() - floorMs.back());
    }
    closeXScreen(x);
    saver.ms = median(saverMs);
    saver.peakMb = median(saverMb);
    floorStart.ms = median(floorMs);
    floorStart.peakMb = median(floorMb);
    return ok;
}

bool displayUsable()
{
    XScreen* x = openXScreen();
    const bool usable = x != nullptr;
    closeXScreen(x);
    return usable;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.installDir = builtInstallTree();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (name == "--warmup")
            options.sceneWarmup = std::atof(argv[i + 1]);
        else if (name == "--child")
            options.child = argv[i + 1];
        else if (name == "--install")
            options.installDir = argv[i + 1];
        else if (name == "--starts")
            options.starts = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--only")
            options.startupOnly = std::string(argv[i + 1]) == "startup";
    }
    if (options.child == "frames")
        return runChild(options);

    if (!displayUsable()) {
        if (std::getenv("SYLVARA_BENCH_OWN_SERVER")) {
            std::fprintf(stderr, "bench_frame: cannot open the virtual X server\n");
            return 1;
        }
        // A private virtual server at the size the figures are quoted for.
        setenv("SYLVARA_BENCH_OWN_SERVER", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                   const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1280x800x24 -nolisten tcp")};
        std::string self = executablePath();
        args.push_back(const_cast<char*>(self.c_str()));
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "bench_frame: no display and no xvfb-run\n");
        return 1;
    }
    if (access((options.installDir + "/main.pak").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_frame: no packs in %s (build the target sylvara_packs)\n",
                     options.installDir.c_str());
        return 1;
    }

    FrameRates rates;
    bool measured = options.startupOnly || measureFrames(options, rates);
    Startup saver, floorStart;
    bool started = measureStartup(options, saver, floorStart);
    if (!measured || !started) {
        std::fprintf(stderr, "bench_frame: a measurement failed\n");
        return 1;
    }
    std::printf("STARTUP saver %.0f ms %.1f MB, floor %.0f ms %.1f MB (medians of %d)\n", saver.ms,
                saver.peakMb, floorStart.ms, floorStart.peakMb, options.starts);
    if (!options.startupOnly) {
        std::printf("METRIC scene_fps %.1f\n", rates.scene);
        std::printf("METRIC bare_scene_fps %.1f\n", rates.bare);
        std::printf("METRIC reference_fps %.1f\n", rates.reference);
        std::printf("METRIC scene_fps_vs_reference %.3f\n", rates.scene / rates.reference);
        std::printf("METRIC scene_fps_vs_bare %.3f\n", rates.scene / rates.bare);
    }
    std::printf("METRIC startup_ms %.0f\n", saver.ms);
    std::printf("METRIC floor_startup_ms %.0f\n", floorStart.ms);
    std::printf("METRIC startup_over_floor_ms %.0f\n", saver.ms - floorStart.ms);
    std::printf("METRIC peak_rss_mb %.1f\n", saver.peakMb);
    std::printf("METRIC floor_rss_mb %.1f\n", floorStart.peakMb);
    std::printf("METRIC rss_over_floor_mb %.1f\n", saver.peakMb - floorStart.peakMb);
    return 0;
}
