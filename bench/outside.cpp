// The frame's cost measured from outside the executable: the real saver, run as a user runs it,
// against a separate one-quad program opened the same way, their swaps counted by the swap
// counter (bench/swap_counter, loaded with LD_PRELOAD: it notes the time of every
// SDL_GL_SwapBuffers call and passes it on).
//   scene      the saver of the installation tree, full screen, in the tests' sandbox (a
//              registry root and a settings folder of its own) with every overlay on: calendar,
//              digital clock, frame-rate read-out; its default multisampling, and no frame
//              limit (--max-fps 0), as the reference has none: the default limit (the display's
//              rate, else 60) would cap the scene on a machine that draws it faster.
//              Swaps counted from 38 to 46 s after its start, when the sky is full of leaves.
//   reference  bench/one_quad: the saver's display, then a clear, one full-screen quad of a
//              2048 x 1024 texture and a swap a frame. Swaps counted over a window of the same
//              length from 2 s after its start (it has nothing to build up).
// The two take turns on one display, three scene runs between four reference runs, each ended
// with SIGTERM once its window is over. A side's frame rate is its swaps over the time between
// the first and the last swap counted, all its runs together; per-run lines give each run's, and
// each scene run against the mean of the two reference runs around it.
// Options: --runs N, --from S and --to S (the scene's window), --reference-from S, --install DIR;
// --paced 1 runs the saver with its default frame limit, exactly as a user runs it;
// --saver-report 1 runs the saver with SYLVARA_REPORT_FRAMES and prints its last scene report
// (the leaves, the read-out) and its frame times after each run.
// Prints METRIC outside_scene_fps, outside_reference_fps, outside_scene_vs_reference.
#include "support/e2e_support.h"
#include "support/overlay_settings.h"
#include "support/swap_record.h"
#include "support/test_support.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int runs = 3;
    double from = 38.0; // the scene's window, seconds after its start
    double to = 46.0;
    double referenceFrom = 2.0; // the reference's window starts here and is as long as the scene's
    bool saverReport = false;   // --saver-report 1: the saver's own report (SYLVARA_REPORT_FRAMES)
    bool paced = false;         // --paced 1: the saver's default frame limit instead of --max-fps 0
    std::string installDir;     // the installation tree with the packs and the executable
};

// One run's count: swaps in the window and the time from the first to the last of them.
struct Count {
    size_t swaps = 0;
    double span = 0.0; // seconds
    double fps() const { return span > 0.0 && swaps > 1 ? static_cast<double>(swaps - 1) / span : 0.0; }
};

std::string loadAverage()
{
    std::string text = readFileText("/proc/loadavg");
    size_t end = text.find(' ');
    for (int field = 0; field < 2 && end != std::string::npos; ++field)
        end = text.find(' ', end + 1);
    return end == std::string::npos ? text : text.substr(0, end);
}

// The environment changes that load the swap counter with a window of [from, to) seconds.
EnvChanges counted(const std::string& recordPath, double from, double to)
{
    std::string preload = SYLVARA_SWAP_COUNTER;
    if (const char* already = std::getenv("LD_PRELOAD"); already && *already)
        preload += std::string(" ") + already;
    return {{"LD_PRELOAD", preload},
            {"SYLVARA_SWAPS_FILE", recordPath},
            {"SYLVARA_SWAPS_FROM", std::to_string(from)},
            {"SYLVARA_SWAPS_TO", std::to_string(to)},
            {"XSCREENSAVER_WINDOW", std::nullopt}};
}

// Waits for the counter's record (written once the window is over), then ends the program with
// SIGTERM. False, with what the program said, when it ended first or no record came in time.
bool collect(ChildProcess& child, const char* what, const std::string& recordPath, double window,
             Count& count)
{
    Clock::time_point start = Clock::now();
    SwapRecord record;
    bool read = false;
    while (!(read = readSwapRecord(recordPath, record)) && isRunning(child) &&
           std::chrono::duration<double>(Clock::now() - start).count() < window + 90.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (isRunning(child)) {
        kill(child.pid, SIGTERM);
        if (!waitForExit(child, 15000))
            std::fprintf(stderr, "bench_outside: the %s did not end within 15 s of SIGTERM\n", what);
    }
    if (!read || !record.complete || record.stamps.size() < 2) {
        std::fprintf(stderr, "bench_outside: no swap count from the %s (status %d); it said:\n%s\n", what,
                     exitCode(child), standardError(child).c_str());
        return false;
    }
    count.swaps = record.stamps.size();
    count.span = record.stamps.back() - record.stamps.front();
    return true;
}

bool runScene(const Options& options, const std::string& display, Count& count)
{
    SaverSandbox sandbox;
    setInstallPath(sandbox, options.installDir);
    writeSettings(sandbox, everyOverlaySettings());
    const std::string recordPath = sandbox.root.file("swaps");
    EnvChanges changes = counted(recordPath, options.from, options.to);
    if (options.saverReport)
        changes.push_back({"SYLVARA_REPORT_FRAMES", "1"});
    ChildProcess saver;
    std::vector<std::string> args;
    if (!options.paced)
        args = {"--max-fps", "0"};
    if (!startChild(saver, options.installDir + "/Sylvara", args,
                    sandboxEnvironment(sandbox, display, changes), sandbox.root.path))
        return false;
    if (!collect(saver, "saver", recordPath, options.to, count))
        return false;
    if (options.saverReport) {
        // Its last report on the scene (leaves, read-out) and its frame times, as it printed them.
        std::string err = standardError(saver);
        size_t last = err.rfind("Sylvara: at ");
        size_t times = err.find("Sylvara: frame time");
        if (last != std::string::npos)
            std::printf("  %s\n", err.substr(last, err.find('\n', last) - last).c_str());
        if (times != std::string::npos)
            std::printf("  %s\n", err.substr(times, err.find('\n', times) - times).c_str());
    }
    return true;
}

bool runReference(const Options& options, Count& count)
{
    ChildProcess quad;
    const std::string recordPath = quad.outputs.file("swaps");
    const double to = options.referenceFrom + (options.to - options.from);
    if (!startChild(quad, SYLVARA_ONE_QUAD, {},
                    environmentWith(counted(recordPath, options.referenceFrom, to))))
        return false;
    return collect(quad, "one-quad program", recordPath, to, count);
}

double ratePerSecond(const std::vector<Count>& counts)
{
    double swaps = 0.0, span = 0.0;
    for (const Count& count : counts) {
        swaps += static_cast<double>(count.swaps - 1);
        span += count.span;
    }
    return span > 0.0 ? swaps / span : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    options.installDir = builtInstallTree();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--runs")
            options.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (name == "--from")
            options.from = std::atof(argv[i + 1]);
        else if (name == "--to")
            options.to = std::atof(argv[i + 1]);
        else if (name == "--reference-from")
            options.referenceFrom = std::atof(argv[i + 1]);
        else if (name == "--saver-report")
            options.saverReport = std::atoi(argv[i + 1]) != 0;
        else if (name == "--install")
            options.installDir = argv[i + 1];
        else if (name == "--paced")
            options.paced = std::atoi(argv[i + 1]) != 0;
    }
    if (!(options.to > options.from && options.from >= 0.0 && options.referenceFrom >= 0.0)) {
        std::fprintf(stderr, "bench_outside: the window must run forwards from 0 s or later\n");
        return 2;
    }
    // Held open for the whole run, so that a server that resets when its last client leaves
    // never refuses the next program.
    const char* displayName = std::getenv("DISPLAY");
    ::Display* x = XOpenDisplay(nullptr);
    if (!x || !displayName) {
        std::fprintf(stderr, "bench_outside: needs an X display (scripts/bench provides one)\n");
        return 1;
    }
    if (access((options.installDir + "/main.pak").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_outside: no packs in %s (build the target sylvara_packs)\n",
                     options.installDir.c_str());
        return 1;
    }
    std::printf("display %dx%d; scene counted %.1f-%.1f s after its start (%s), reference %.1f-%.1f s; "
                "load %s\n",
                DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x)), options.from,
                options.to, options.paced ? "its default frame limit" : "--max-fps 0", options.referenceFrom,
                options.referenceFrom + options.to - options.from, loadAverage().c_str());
    std::fflush(stdout);

    // Reference, scene, reference, ... reference: each scene run lies between two reference
    // runs, and is compared with their mean too, so that a load that drifts between turns shows.
    std::vector<Count> scene, reference;
    for (int run = 1; run <= options.runs + 1; ++run) {
        Count quad;
        if (!runReference(options, quad))
            return 1;
        reference.push_back(quad);
        std::printf("RUN reference %d: %zu swaps in %.2f s, %.2f fps\n", run, quad.swaps, quad.span,
                    quad.fps());
        if (run > 1) {
            const Count& saver = scene.back();
            const double around = (reference[run - 2].fps() + quad.fps()) / 2.0;
            std::printf("RUN scene %d: %.3f of the mean of the reference runs around it\n", run - 1,
                        saver.fps() / around);
        }
        std::fflush(stdout);
        if (run > options.runs)
            break;
        Count saver;
        if (!runScene(options, displayName, saver))
            return 1;
        scene.push_back(saver);
        std::printf("RUN scene %d: %zu swaps in %.2f s, %.2f fps\n", run, saver.swaps, saver.span,
                    saver.fps());
        std::fflush(stdout);
    }
    XCloseDisplay(x);
    const double sceneFps = ratePerSecond(scene), referenceFps = ratePerSecond(reference);
    std::printf("load at the end %s\n", loadAverage().c_str());
    std::printf("METRIC outside_scene_fps %.1f\n", sceneFps);
    std::printf("METRIC outside_reference_fps %.1f\n", referenceFps);
    std::printf("METRIC outside_scene_vs_reference %.3f\n", sceneFps / referenceFps);
    return 0;
}
