// Frame pacing: the real saver in a 400 x 300 window, as XScreenSaver runs it (a window of the
// host's, named with -window-id, the size of a preview or a small hack window), run twice one
// after the other: once with the default frame limit (the display's refresh rate, else 60) and
// once with --max-fps 0; then once more with the default limit in a window of its own (--window
// 400x300, where the saver asks for multisampling itself) for comparison.
// Each run lasts the warm-up (4 s by default) and the measured time (20 s) and is then ended with
// SIGTERM. Both figures of a run cover one stretch: from the saver's first frame to its end.
//   fps        frames per second over the stretch, as the saver itself reports them at exit
//              when SYLVARA_REPORT_FRAMES is set ("drew N frames in M ms", M from its first
//              frame);
//   cpu_cores  processor seconds (user + system, from /proc/PID/stat) per wall-clock second
//              over the same M ms: 1.0 is one core kept busy. The processor time is sampled
//              every 10 ms while the saver runs; the stretch starts M ms before SIGTERM (at most
//              a frame early) and the processor time there is read between the samples.
// Prints METRIC paced_fps, paced_cpu_cores, unpaced_fps, unpaced_cpu_cores, own_window_paced_fps
// and own_window_paced_cpu_cores. The figures are absolute, for information: they depend on the
// machine and its load.
#include "support/test_support.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 20.0;  // measured time of each run, after the warm-up
    double warmup = 4.0;    // from exec to the measured time: about what building the scene takes
    std::string installDir; // the installation tree with the packs and the executable
};

struct RunFigures {
    double fps = 0.0;
    double cpuCores = 0.0;
};

// utime + stime of the process, in seconds; negative when it cannot be read.
double processorSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields are counted after its end.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15) {
            system = std::strtoull(field.c_str(), nullptr, 10);
            return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1.0;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's processor time at one moment: seconds since its start, processor seconds.
struct CpuSample {
    double at = 0.0;
    double cpu = 0.0;
};

// Processor seconds at `at`, read between the two samples around it (samples in time order, at
// least one); before the first sample, the first.
double cpuAt(const std::vector<CpuSample>& samples, double at)
{
    if (at <= samples.front().at)
        return samples.front().cpu;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].at < at)
            continue;
        const CpuSample& a = samples[i - 1];
        const CpuSample& b = samples[i];
        return a.cpu + (b.cpu - a.cpu) * (at - a.at) / (b.at - a.at);
    }
    return samples.back().cpu;
}

// Where the saver draws: in a host window (the display's window given, as XScreenSaver does) or
// in a window of its own (display null).
bool runSaver(const Options& options, ::Display* host, const std::vector<std::string>& extraArgs,
              RunFigures& figures)
{
    TempDir temp;
    std::string key = temp.file("registry/Software/Tavrix/Sylvara/Settings");
    makeFolders(key);
    makeFolders(temp.file("config")); // no settings file: the defaults, clock and calendar on
    writeFileText(key + "/Path", options.installDir + "/");
    std::string errPath = temp.file("stderr");

    std::string saver = options.installDir + "/Sylvara";
    std::vector<std::string> args = {saver, "--window", "400x300"};
    Window hostWindow = 0;
    if (host) {
        hostWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(host, hostWindow);
        XSync(host, False);
        args = {saver, "-window-id", std::to_string(static_cast<unsigned long>(hostWindow))};
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Clock::time_point start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("SYLVARA_REGISTRY_ROOT", temp.file("registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", temp.file("config").c_str(), 1);
        setenv("SYLVARA_REPORT_FRAMES", "1", 1);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, 2);
        execv(saver.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    std::vector<CpuSample> samples;
    bool readable = true;
    const double end = options.warmup + options.seconds;
    for (double now = secondsSince(start); now < end; now = secondsSince(start)) {
        const double cpu = processorSeconds(pid);
        readable = readable && cpu >= 0.0;
        samples.push_back({now, cpu});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double cpuAtEnd = processorSeconds(pid);
    const double endAt = secondsSince(start);
    readable = readable && cpuAtEnd >= 0.0;
    samples.push_back({endAt, cpuAtEnd});
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (hostWindow) {
        XDestroyWindow(host, hostWindow);
        XSync(host, False);
    }

    std::string err = readFileText(errPath);
    unsigned long frames = 0, milliseconds = 0;
    size_t at = err.find("Sylvara: drew ");
    if (at == std::string::npos ||
        std::sscanf(err.c_str() + at, "Sylvara: drew %lu frames in %lu ms", &frames, &milliseconds) != 2 ||
        milliseconds == 0 || !readable) {
        std::fprintf(stderr, "bench_pacing: the saver gave no frame count (status %d): %s\n", status,
                     err.c_str());
        return false;
    }
    const double stretch = static_cast<double>(milliseconds) / 1000.0;
    figures.fps = static_cast<double>(frames) / stretch;
    figures.cpuCores = (cpuAtEnd - cpuAt(samples, endAt - stretch)) / stretch;
    std::printf("  %lu frames in %.2f s from the first frame\n", frames, stretch);
    return true;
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
            options.warmup = std::atof(argv[i + 1]);
        else if (name == "--install")
            options.installDir = argv[i + 1];
    }
    // Held open for the whole run: it makes the host windows, and a virtual server that resets
    // when its last client leaves would refuse the next saver for a moment.
    ::Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "bench_pacing: needs an X display (scripts/bench provides one)\n");
        return 1;
    }
    if (access((options.installDir + "/main.pak").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "bench_pacing: no packs in %s (build the target sylvara_packs)\n",
                     options.installDir.c_str());
        return 1;
    }

    RunFigures paced, unpaced, ownWindow;
    std::printf("paced: a 400x300 host window, the default frame limit, %.0f s\n", options.seconds);
    std::fflush(stdout);
    if (!runSaver(options, x, {}, paced))
        return 1;
    std::printf("unpaced: a 400x300 host window, --max-fps 0, %.0f s\n", options.seconds);
    std::fflush(stdout);
    if (!runSaver(options, x, {"--max-fps", "0"}, unpaced))
        return 1;
    std::printf("own window: --window 400x300, the default frame limit, %.0f s\n", options.seconds);
    std::fflush(stdout);
    if (!runSaver(options, nullptr, {}, ownWindow))
        return 1;
    XCloseDisplay(x);
    std::printf("METRIC paced_fps %.1f\n", paced.fps);
    std::printf("METRIC paced_cpu_cores %.3f\n", paced.cpuCores);
    std::printf("METRIC unpaced_fps %.1f\n", unpaced.fps);
    std::printf("METRIC unpaced_cpu_cores %.3f\n", unpaced.cpuCores);
    std::printf("METRIC own_window_paced_fps %.1f\n", ownWindow.fps);
    std::printf("METRIC own_window_paced_cpu_cores %.3f\n", ownWindow.cpuCores);
    return 0;
}
