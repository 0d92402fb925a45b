// Frame-rate harness: the whole scene against the ceiling of this machine, side by side in one
// run, on a 1280 x 800 full-screen display (a private virtual X server when there is none).
//   scene      the saver's own scene (real packs of the installation tree, calendar, digital
//              clock and frame-rate read-out all on) drawn by the saver's frame function, after a
//              warm-up that fills the sky with leaves; 20 s of frames.
//   reference  on the same display, opened the same way: each frame only a clear and one
//              full-screen quad with a 2048 x 1024 texture (the background pictures' size); 20 s.
//              The two take turns in one-second slices, so a changing machine load hits both.
//   startup    the real saver executable: from exec to its first frame on the screen, and its
//              peak resident memory after ten seconds of running.
// Prints METRIC scene_fps, reference_fps, scene_fps_vs_reference, startup_ms, peak_rss_mb.
// Xlib's Display would clash with the saver's own record of that name.
#define Display XDisplay
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Display

#include "display/display.h"
#include "resources/resource_manager.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "shell/settings.h"
#include "support/e2e_support.h"
#include "support/overlay_settings.h"
#include "support/test_support.h"

#include <SDL.h>
#include <GL/gl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 20.0;     // measured time of each side
    double sceneWarmup = 15.0; // before the scene is measured: leaves pile up towards 64
    std::string child;         // "frames" in the measuring child process
    std::string installDir;    // the installation tree with the packs and the executable
};

// build*/bench/bench_frame -> build*/sylvara
std::string defaultInstallDir()
{
    std::string self = executablePath();
    std::string dir = self.substr(0, self.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/sylvara";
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
    const int width = 2048, height = 1024;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x / 8);
            p[1] = static_cast<unsigned char>(y / 4);
            p[2] = static_cast<unsigned char>((x + y) / 12);
            p[3] = 255;
        }
    ReferenceQuad quad;
    glGenTextures(1, &quad.texture);
    glBindTexture(GL_TEXTURE_2D, quad.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    quad.halfHeight = -viewEdgeY(display, -200.0) * 1.05;
    quad.halfWidth = -viewEdgeX(display, -200.0) * 1.05;
    return quad;
}

void drawReferenceFrame(const ReferenceQuad& quad)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -100.0f);
    glBindTexture(GL_TEXTURE_2D, quad.texture);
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

// One display, one GL context: the scene is built and warmed up, then scene and reference take
// turns in one-second slices, so that both see the same share of a machine whose load changes.
int runChild(const Options& options)
{
    setBaseDirectory(sceneState.resourceManager, options.installDir + "/");
    appState.settings = new Settings(everyOverlaySettings());
    appState.display = openDisplay(0, 0, 0);
    SceneAssembly assembly;
    buildScene(assembly);
    ReferenceQuad quad = makeReferenceQuad(*appState.display);
    framesIn(options.sceneWarmup, [] { renderFrame(); });

    long sceneFrames = 0, referenceFrames = 0;
    double sceneSeconds = 0.0, referenceSeconds = 0.0;
    const double slice = 1.0;
    for (double done = 0.0; done < options.seconds; done += slice) {
        Clock::time_point start = Clock::now();
        referenceFrames += framesIn(slice, [&quad] { drawReferenceFrame(quad); });
        referenceSeconds += secondsSince(start);
        start = Clock::now();
        sceneFrames += framesIn(slice, [] { renderFrame(); });
        sceneSeconds += secondsSince(start);
    }
    SceneNode& spawner = *appState.sceneRoot->children.at(1)->children.at(0);
    std::printf("SCENE %.2f\nREFERENCE %.2f\nLEAVES %zu\n", sceneFrames / sceneSeconds,
                referenceFrames / referenceSeconds, spawner.children.size());
    std::fflush(stdout);
    _exit(0); // the measurement is all this process is for
}

// Runs this program again as the measuring child (a fresh process, display and context) and
// reads its figures; false when it failed.
bool measureFrames(const Options& options, double& sceneFps, double& referenceFps)
{
    std::string command = "'" + executablePath() + "' --child frames";
    command += " --seconds " + std::to_string(options.seconds);
    command += " --warmup " + std::to_string(options.sceneWarmup);
    command += " --install '" + options.installDir + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    sceneFps = referenceFps = -1.0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::fputs(line, stdout);
        if (std::strncmp(line, "SCENE ", 6) == 0)
            sceneFps = std::atof(line + 6);
        if (std::strncmp(line, "REFERENCE ", 10) == 0)
            referenceFps = std::atof(line + 10);
    }
    return pclose(pipe) == 0 && sceneFps > 0.0 && referenceFps > 0.0;
}

// Any of a few spots of the screen no longer black: the first frame has been swapped.
bool screenDrawn(XDisplay* x)
{
    Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    XGetWindowAttributes(x, root, &attributes);
    const int spots[3][2] = {{attributes.width / 2, attributes.height / 2},
                             {attributes.width / 4, attributes.height * 3 / 4},
                             {attributes.width * 3 / 4, attributes.height / 4}};
    for (const auto& spot : spots) {
        XImage* image = XGetImage(x, root, spot[0], spot[1], 1, 1, AllPlanes, ZPixmap);
        if (!image)
            continue;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (pixel != 0)
            return true;
    }
    return false;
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

// Starts the real saver with every overlay on; measures exec to first frame and its peak RSS.
bool measureStartup(const Options& options, double& startupMs, double& peakRssMb)
{
    SaverSandbox sandbox;
    setInstallPath(sandbox, options.installDir);
    writeSettings(sandbox, everyOverlaySettings());

    XDisplay* x = XOpenDisplay(nullptr);
    if (!x)
        return false;
    while (screenDrawn(x)) // a black screen to start from
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    std::string saver = options.installDir + "/Sylvara";
    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SYLVARA_REGISTRY_ROOT", sandbox.registryRoot.c_str(), 1);
        setenv("XDG_CONFIG_HOME", sandbox.configHome.c_str(), 1);
        execl(saver.c_str(), saver.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool drawn = false;
    while (!drawn && secondsSince(start) < 30.0) {
        drawn = screenDrawn(x);
        if (!drawn)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    startupMs = secondsSince(start) * 1000.0;
    std::this_thread::sleep_for(std::chrono::seconds(10));
    peakRssMb = peakResidentKilobytes(pid) / 1024.0;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(x);
    return drawn && peakRssMb > 0.0;
}

bool displayUsable()
{
    if (!std::getenv("DISPLAY"))
        return false;
    XDisplay* x = XOpenDisplay(nullptr);
    if (!x)
        return false;
    XCloseDisplay(x);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.installDir = defaultInstallDir();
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

    double scene = -1.0, reference = -1.0;
    bool measured = measureFrames(options, scene, reference);
    double startupMs = -1.0, peakRssMb = -1.0;
    bool started = measureStartup(options, startupMs, peakRssMb);
    if (!measured || !started) {
        std::fprintf(stderr, "bench_frame: a measurement failed\n");
        return 1;
    }
    std::printf("METRIC scene_fps %.1f\n", scene);
    std::printf("METRIC reference_fps %.1f\n", reference);
    std::printf("METRIC scene_fps_vs_reference %.3f\n", scene / reference);
    std::printf("METRIC startup_ms %.0f\n", startupMs);
    std::printf("METRIC peak_rss_mb %.1f\n", peakRssMb);
    return 0;
}
