// The Windows saver under Wine against the native one, taking turns on one display: a private
// 1280 x 800 virtual X server, the same settings on both sides (the calendar, the digital clock
// and the frame-rate read-out on; the desktop's own mode), the native `Sylvara --max-fps 0` (full
// screen, no frame limit) and the Windows `Sylvara.scr --max-fps 0` under Wine (the same saver),
// alternating, three runs each after one run of each that is not counted (Wine's first start in
// a prefix and the first loads of every library). Without a frame limit the frame rates compare
// what a frame costs on each side; with the default limit (the display's rate, else 60) both
// sides would only show the limit on a machine that draws faster. --paced 1 runs them as a user
// does instead: the native `Sylvara` with no arguments, and `Sylvara.scr /s` (which starts
// `Sylvara.exe` and waits for it), both with their default limit.
// Each run: the program is started with SYLVARA_REPORT_FRAMES and SYLVARA_REPORT_EVENTS set, the
// harness waits for the first frame on the screen, lets the saver draw for the measured time
// (20 s), presses Escape with xdotool and waits for the process to end (waitpid).
//   fps            frames per second from the saver's own report at its end: the frames it drew
//                  from its first frame up to the Escape, over that time ("N frames in M ms
//                  before the quit"), so that the frames of the ending, which are not held to
//                  the frame limit, count on neither side;
//   escape_to_exit from the start of `xdotool key Escape` to the end of the process the harness
//                  started (waitpid; with --paced 1, for Wine the /s launcher, which ends once
//                  the saver has);
//   escape_to_gone from the same moment until no window covers the screen any more (the
//                  saver's window is unmapped or destroyed), asked of the X server every 2 ms;
//   steps          the saver's own times, on its clock, from the Escape it handled to the end
//                  of its frame loop, to its display closed and to the return from main.
// Prints a RUN line per run and a PAIR line per round (the Wine run's frames per second over the
// native run's just before it), METRIC wine_fps_vs_native (the median of the rounds' ratios),
// wine_fps, native_fps, wine_escape_to_exit_ms,
// native_escape_to_exit_ms (medians of three; absolute, for information) and the same for
// escape_to_gone. A tool that is missing (Xvfb, xdotool, wine, wineserver) or a run that fails
// ends the harness with status 1: there is no skipping.
//   bench_wine [--windows DIR] [--install DIR] [--seconds S] [--runs N] [--paced 1]
// DIR of --windows is the Windows programs' tree (build-windows/sylvara, scripts/build-windows);
// --install the native installation tree (the build's sylvara/).
#include "support/e2e_support.h"
#include "support/overlay_settings.h"
#include "support/test_support.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef SYLVARA_WINDOWS_TREE
#define SYLVARA_WINDOWS_TREE ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kStartMs = 180000; // Wine's first start in a prefix is slow on a loaded machine
constexpr int kEndMs = 60000;

struct Options {
    std::string windowsTree = SYLVARA_WINDOWS_TREE;
    std::string installDir;
    double seconds = 20.0;
    int runs = 3;
    bool paced = false; // --paced 1: as a user runs them (/s, no arguments), default frame limit
};

struct Run {
    bool ok = false;
    double fps = 0.0;
    double escapeToExitMs = 0.0;
    double escapeToGoneMs = 0.0;
    std::string steps;   // the saver's own shutdown times, for the RUN line
    std::string drawing; // "W x H pixels, S samples a pixel", as the saver reports it
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The number after `key` in the first line of `text` that starts with `prefix`; -1 when none.
long reportedNumber(const std::string& text, const std::string& prefix, const std::string& key)
{
    for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; ++at) {
        if (at != 0 && text[at - 1] != '\n')
            continue;
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t found = line.find(key);
        if (found == std::string::npos)
            return -1;
        return std::strtol(line.c_str() + found + key.size(), nullptr, 10);
    }
    return -1;
}

// "Sylvara: drew N frames in M ms (N2 frames in M2 ms before the quit)": N2 / M2 per second.
double framesPerSecondBeforeQuit(const std::string& errors)
{
    size_t at = errors.find("Sylvara: drew ");
    if (at == std::string::npos)
        return 0.0;
    unsigned all = 0, allMs = 0, frames = 0, milliseconds = 0;
    if (std::sscanf(errors.c_str() + at,
                    "Sylvara: drew %u frames in %u ms (%u frames in %u ms before the quit)", &all, &allMs,
                    &frames, &milliseconds) != 4 ||
        milliseconds == 0)
        return 0.0;
    return frames * 1000.0 / milliseconds;
}

// The saver's own times of its ending, from its reports: Escape handled, loop ended, display
// closed, main returned ("-" for one it did not report).
std::string shutdownSteps(const std::string& errors)
{
    long escape = -1;
    size_t at = errors.find("Sylvara: event key press escape at ");
    if (at != std::string::npos)
        escape = std::strtol(errors.c_str() + at + std::strlen("Sylvara: event key press escape at "),
                             nullptr, 10);
    std::string steps;
    for (const char* step : {"frames ended", "display closed", "main returned"}) {
        long ms = reportedNumber(errors, std::string("Sylvara: ") + step + " at ", " at ");
        steps += std::string(steps.empty() ? "" : ", ") + step + " ";
        steps += escape >= 0 && ms >= 0 ? "+" + std::to_string(ms - escape) + " ms" : "-";
    }
    return steps;
}

// Whether a mapped top-level window covers the whole screen (the saver's).
bool screenCovered(::Display* x)
{
    Window root = DefaultRootWindow(x);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, root, &rootReturn, &parent, &children, &count))
        return false;
    bool covered = false;
    for (unsigned int i = 0; i < count && !covered; ++i) {
        XWindowAttributes attributes;
        covered = XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
                  attributes.x <= 0 && attributes.y <= 0 && attributes.x + attributes.width >= kWidth &&
                  attributes.y + attributes.height >= kHeight;
    }
    if (children)
        XFree(children);
    return covered;
}

// Starts one program, lets it draw, ends it with Escape; what it measured.
Run measureRun(const VirtualScreen& screen, ::Display* x, const std::string& program,
               const std::vector<std::string>& args, const std::vector<std::string>& environment,
               const Options& options, const char* side)
{
    Run run;
    ChildProcess child;
    if (!startChild(child, program, args, environment)) {
        std::fprintf(stderr, "bench_wine: %s: cannot start %s\n", side, program.c_str());
        return run;
    }
    if (!waitForDrawnScreen(screen, child, 0.99, kStartMs)) {
        std::fprintf(stderr, "bench_wine: %s: the saver never covered the screen (%s); its errors:\n%s\n",
                     side, isRunning(child) ? "still running" : "ended", standardError(child).c_str());
        return run;
    }
    sleepMs(static_cast<int>(options.seconds * 1000.0));
    if (!isRunning(child)) {
        std::fprintf(stderr, "bench_wine: %s: the saver ended by itself:\n%s\n", side,
                     standardError(child).c_str());
        return run;
    }
    // The clock starts as xdotool is started: the key cannot reach the saver before, and
    // xdotool's own start and end (tens of milliseconds on a loaded machine) count on both sides.
    Clock::time_point escaped = Clock::now();
    if (!pressKey(screen, "Escape")) {
        std::fprintf(stderr, "bench_wine: %s: xdotool key Escape failed\n", side);
        return run;
    }
    // The window is watched while the process is waited for: whichever ends first.
    bool gone = false;
    while (msSince(escaped) < kEndMs) {
        bool running = isRunning(child);
        if (!gone && !screenCovered(x)) {
            gone = true;
            run.escapeToGoneMs = msSince(escaped);
        }
        if (!running && run.escapeToExitMs == 0.0)
            run.escapeToExitMs = msSince(escaped);
        if (gone && !running)
            break;
        sleepMs(2);
    }
    if (isRunning(child) || !gone) {
        std::fprintf(stderr, "bench_wine: %s: %s %d s after Escape\n", side,
                     isRunning(child) ? "the process still runs" : "a window still stands", kEndMs / 1000);
        return run;
    }
    // The exit status is the saver's (for /s, the launcher's: 0).
    std::string errors = standardError(child);
    run.fps = framesPerSecondBeforeQuit(errors);
    run.steps = shutdownSteps(errors);
    const std::string drawingPrefix = "Sylvara: drawing ";
    size_t drawing = errors.find(drawingPrefix);
    if (drawing != std::string::npos) {
        size_t from = drawing + drawingPrefix.size();
        run.drawing = errors.substr(from, errors.find('\n', from) - from);
    }
    if (exitCode(child) != 0 || run.fps <= 0.0) {
        std::fprintf(stderr, "bench_wine: %s: exit status %d, frame report %s; its errors:\n%s\n", side,
                     exitCode(child), run.fps > 0.0 ? "read" : "missing", errors.c_str());
        return run;
    }
    run.ok = true;
    return run;
}

bool haveTool(const std::string& name)
{
    std::string path = findInPath(name);
    if (access(path.c_str(), X_OK) == 0)
        return true;
    std::fprintf(stderr, "bench_wine: FAILED: %s is missing (scripts/install-deps installs it)\n",
                 name.c_str());
    return false;
}

// "Z:\\work\\...\\sylvara\\": a Unix folder as Wine's drive Z: names it, with the trailing
// backslash "Path" takes.
std::string windowsFolder(const std::string& unixFolder)
{
    std::string folder = "Z:" + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.installDir = builtInstallTree();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--windows")
            options.windowsTree = argv[i + 1];
        else if (name == "--install")
            options.installDir = argv[i + 1];
        else if (name == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (name == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--paced")
            options.paced = std::atoi(argv[i + 1]) != 0;
    }
    bool tools = true;
    for (const char* tool : {"Xvfb", "xdotool", "wine", "wineserver"})
        tools = haveTool(tool) && tools;
    if (!tools)
        return 1;
    for (const std::string& file :
         {options.installDir + "/Sylvara", options.installDir + "/main.pak",
          options.windowsTree + "/Sylvara.scr", options.windowsTree + "/Sylvara.exe",
          options.windowsTree + "/main.pak"}) {
        if (!fileExists(file)) {
            std::fprintf(stderr, "bench_wine: FAILED: no %s (scripts/bench wine builds both sides)\n",
                         file.c_str());
            return 1;
        }
    }

    VirtualScreen screen(kWidth, kHeight);
    if (screen.display.empty()) {
        std::fprintf(stderr, "bench_wine: FAILED: the virtual X server did not start\n");
        return 1;
    }

    ::Display* x = XOpenDisplay(screen.display.c_str());
    if (!x) {
        std::fprintf(stderr, "bench_wine: FAILED: cannot open the virtual X server %s\n",
                     screen.display.c_str());
        return 1;
    }

    // The native side: a sandbox whose "Path" names the installation tree.
    SaverSandbox sandbox;
    setInstallPath(sandbox, options.installDir);
    writeSettings(sandbox, everyOverlaySettings());
    const EnvChanges reports = {{"SYLVARA_REPORT_FRAMES", "1"}, {"SYLVARA_REPORT_EVENTS", "1"}};
    std::vector<std::string> nativeEnv = sandboxEnvironment(sandbox, screen.display, reports);

    // The Windows side: a fresh prefix made on this display (Wine keeps a prefix's desktop on
    // the display it first opened), "Path" naming the Windows tree, the same settings file.
    TempDir prefix;
    EnvChanges wineChanges = reports;
    wineChanges.push_back({"WINEPREFIX", prefix.path});
    wineChanges.push_back({"WINEDEBUG", "-all"});
    wineChanges.push_back({"WINEDLLOVERRIDES", "mscoree,mshtml="});
    wineChanges.push_back({"DISPLAY", screen.display});
    std::vector<std::string> wineEnv = environmentWith(wineChanges);
    const std::string wine = findInPath("wine");
    const std::string wineserver = findInPath("wineserver");
    Clock::time_point booting = Clock::now();
    ProgramResult boot = runProgram(findInPath("wineboot"), {"-i"}, wineEnv, "", kStartMs);
    ProgramResult path =
        runProgram(wine,
                   {"reg", "add", "HKLM\\Software\\Tavrix\\Sylvara\\Settings", "/v", "Path", "/t", "REG_SZ",
                    "/d", windowsFolder(options.windowsTree), "/f", "/reg:64"},
                   wineEnv, "", kStartMs);
    makeFolders(prefix.path + "/drive_c/ProgramData");
    writeFileBytes(prefix.path + "/drive_c/ProgramData/Tavrix_Sylvara_cfg",
                   readFileBytes(settingsPath(sandbox)));
    std::printf("wine prefix made in %.0f ms\n", msSince(booting));
    if (boot.status != 0 || path.status != 0) {
        std::fprintf(stderr, "bench_wine: FAILED: wineboot ended with %d, reg add with %d:\n%s%s\n",
                     boot.status, path.status, boot.err.c_str(), path.err.c_str());
        runProgram(wineserver, {"-k"}, wineEnv);
        return 1;
    }
    const std::string scr = options.windowsTree + "/Sylvara.scr";
    const std::vector<std::string> wineArgs =
        options.paced ? std::vector<std::string>{scr, "/s"} : std::vector<std::string>{scr, "--max-fps", "0"};
    const std::vector<std::string> nativeArgs =
        options.paced ? std::vector<std::string>{} : std::vector<std::string>{"--max-fps", "0"};
    std::printf("%s\n", options.paced
                            ? "as a user runs them: Sylvara and Sylvara.scr /s, the default frame limit"
                            : "no frame limit on either side: Sylvara --max-fps 0, Sylvara.scr --max-fps 0");

    std::vector<double> nativeFps, wineFps, ratios, nativeExit, wineExit, nativeGone, wineGone;
    bool ok = true;
    // Round 0 warms both sides up and is not counted.
    for (int round = 0; round <= options.runs && ok; ++round) {
        for (int side = 0; side < 2 && ok; ++side) {
            const bool underWine = side == 1;
            const char* name = underWine ? "wine" : "native";
            Run run = underWine ? measureRun(screen, x, wine, wineArgs, wineEnv, options, name)
                                : measureRun(screen, x, options.installDir + "/Sylvara", nativeArgs,
                                             nativeEnv, options, name);
            ok = run.ok;
            if (!ok)
                break;
            std::printf("RUN %s %s%d: %.2f fps (%s), escape to exit %.0f ms, escape to window gone %.0f ms; "
                        "the saver's own times after Escape: %s\n",
                        name, round == 0 ? "warm-up " : "", round, run.fps, run.drawing.c_str(),
                        run.escapeToExitMs, run.escapeToGoneMs, run.steps.c_str());
            std::fflush(stdout);
            if (round == 0)
                continue;
            (underWine ? wineFps : nativeFps).push_back(run.fps);
            if (underWine) {
                ratios.push_back(run.fps / nativeFps.back());
                std::printf("PAIR %d: wine %.2f fps / native %.2f fps = %.3f\n", round, run.fps,
                            nativeFps.back(), ratios.back());
            }
            (underWine ? wineExit : nativeExit).push_back(run.escapeToExitMs);
            (underWine ? wineGone : nativeGone).push_back(run.escapeToGoneMs);
        }
    }
    runProgram(wineserver, {"-k"}, wineEnv);
    XCloseDisplay(x);
    if (!ok) {
        std::fprintf(stderr, "bench_wine: FAILED: a run failed\n");
        return 1;
    }
    std::printf("METRIC wine_fps_vs_native %.3f\n", median(ratios));
    std::printf("METRIC wine_fps %.2f\n", median(wineFps));
    std::printf("METRIC native_fps %.2f\n", median(nativeFps));
    std::printf("METRIC wine_escape_to_exit_ms %.0f\n", median(wineExit));
    std::printf("METRIC native_escape_to_exit_ms %.0f\n", median(nativeExit));
    std::printf("METRIC wine_escape_to_gone_ms %.0f\n", median(wineGone));
    std::printf("METRIC native_escape_to_gone_ms %.0f\n", median(nativeGone));
    return 0;
}
