// Helpers for tests that run the real programs. Each test gets its own virtual X server (Xvfb
// on a free display number, its root painted kScreenBackground so that whatever covers it shows
// in a screenshot), so tests neither see each other's windows nor depend on the display the
// suite runs under. Programs start as child processes with a chosen environment and their
// output in files; the saver runs in a sandbox of its own: a temporary registry root whose
// value "Path" names the installation folder, and a temporary settings folder.
#pragma once

#include "shell/settings.h"
#include "support/test_support.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---- processes ---------------------------------------------------------------------------

// Changes to the test's own environment: NAME -> value, or NAME -> nullopt to remove it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
std::vector<std::string> environmentWith(const EnvChanges& changes); // "NAME=VALUE" entries

// A started program, leading a process group of its own. Standard output and error go to files
// read after the fact. A program still running when the record goes is killed with its group
// (SIGKILL) and reaped.
struct ChildProcess {
    pid_t pid = -1;
    bool exited = false;
    int waitStatus = 0; // as waitpid reports it, once exited
    TempDir outputs;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
};

// argv[0] is the program path; workDir empty keeps the test's folder; standard input comes from
// the file inputPath. False when it failed.
bool startChild(ChildProcess& child, const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, const std::string& workDir = "",
                const std::string& inputPath = "/dev/null");
bool isRunning(ChildProcess& child);
bool waitForExit(ChildProcess& child, int timeoutMs); // true once it has ended
int exitCode(const ChildProcess& child);              // -1 while running or after a signal
std::string standardOutput(const ChildProcess& child);
std::string standardError(const ChildProcess& child);
struct ProgramResult {
    int status = -1; // the exit code; -1 when it did not start, ended on a signal or timed out
    std::string out;
    std::string err;
};
// Runs a program to its end (at most timeoutMs, then it is killed) with input as its standard
// input.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input = "",
                         int timeoutMs = 20000);

void sleepMs(int milliseconds);
// Processor time the process has used so far (user + system, all threads), clock ticks; -1
// when it cannot be read.
long processorTicks(int pid);
// Waits until the process has used at most `ticks` of processor time over a whole second;
// false when that does not happen within the time.
bool quietWithin(int pid, long ticks, int milliseconds);

// The processes below pid (its children, theirs, ...), from /proc.
std::vector<pid_t> descendantsOf(pid_t pid);
// The first of pids whose executable is the file at path; -1 when none is.
pid_t processRunning(const std::vector<pid_t>& pids, const std::string& path);
// Waits until the process is blocked waiting for a child of its own (the kernel's wait channel
// in /proc/PID/wchan is "do_wait"): the sign that it has come to its wait. False after
// timeoutMs, or once it has ended.
bool waitUntilWaitingForChild(pid_t pid, int timeoutMs);

// A part a test needs is missing (a tool, a library, a display): the test is skipped, or fails
// under CI (underCi), where every check that is named must run. Use in a test body or SetUp.
#define SKIP_OR_FAIL_WITHOUT(what)                                                                           \
    do {                                                                                                     \
        if (underCi())                                                                                       \
            FAIL() << "missing: " << (what) << " (CI runs every check)";                                     \
        GTEST_SKIP() << "missing: " << (what);                                                               \
    } while (false)

// ---- what the saver reports ----------------------------------------------------------------

// One event as the saver reported handling it, with SYLVARA_REPORT_EVENTS=1 in its environment:
// "Sylvara: event WHAT at T ms: quit|ignored" on its standard error.
struct ReportedEvent {
    std::string what;   // "key press space", "button release 3", "mouse motion", "close request", ...
    uint32_t ticks = 0; // the saver's clock when it handled the event, ms
    bool quit = false;  // the event made it quit
};
// Every event reported so far, in the order handled; an unfinished last line is left out.
std::vector<ReportedEvent> reportedEvents(const ChildProcess& saver);
// Waits until the saver has reported an event named `what` handled at `minTicks` ms or later,
// counting only reports after the first `skip`; its index in reportedEvents, or -1 after
// timeoutMs (or once the saver has ended without reporting it).
int waitForReportedEvent(ChildProcess& saver, const std::string& what, int timeoutMs, size_t skip = 0,
                         uint32_t minTicks = 0);

// ---- virtual X server --------------------------------------------------------------------

constexpr uint32_t kScreenBackground = 0xc0ffee; // 0xRRGGBB of the bare root window

struct VirtualScreen {
    int width = 0;
    int height = 0;
    std::string display; // ":N"; empty when the server did not start
    pid_t pid = -1;

    // server: the Xvfb program to run; empty for the first Xvfb on $PATH.
    explicit VirtualScreen(int width = 1280, int height = 800, int depth = 24,
                           const std::string& server = "");
    ~VirtualScreen(); // stops the server
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;
};

// A display name with no server behind it.
std::string unusedDisplay();

// The mapped top-level window that covers the whole screen, or 0 when none appears within
// timeoutMs (or the watched program ends first).
unsigned long waitForFullScreenWindow(const VirtualScreen& screen, ChildProcess& owner, int timeoutMs);
bool windowExists(const VirtualScreen& screen, unsigned long window);

// ---- input -------------------------------------------------------------------------------

// xdotool with DISPLAY set to the screen; true when it succeeded.
bool xdotool(const VirtualScreen& screen, const std::vector<std::string>& args);
bool pressKey(const VirtualScreen& screen, const std::string& keyName); // "Escape", "space", ...
bool moveMouse(const VirtualScreen& screen, int x, int y);
bool clickMouse(const VirtualScreen& screen, int button);
// A window manager's close request: a WM_PROTOCOLS / WM_DELETE_WINDOW client message.
bool requestWindowClose(const VirtualScreen& screen, unsigned long window);
// Moves the pointer back and forth (around x, y) until the saver reports a mouse motion handled
// at minTicks ms of its clock or later (SYLVARA_REPORT_EVENTS), counting only reports after the
// first `skip` (motion sent earlier may be reported late); that report's index in
// reportedEvents, or -1 after timeoutMs or when the saver ends without one.
int moveMouseUntilReported(const VirtualScreen& screen, ChildProcess& saver, int x, int y, uint32_t minTicks,
                           int timeoutMs, size_t skip = 0);

// ---- screenshots -------------------------------------------------------------------------

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb; // rows top first, 3 bytes a pixel
};

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Screenshot takeScreenshot(const VirtualScreen& screen); // the root window as the server shows it
Area wholeScreen(const Screenshot& shot);
// Mean absolute difference per channel over the area, 0-255.
double meanDifference(const Screenshot& a, const Screenshot& b, const Area& area);
// Share of the area's pixels within tolerance (per channel) of the 0xRRGGBB colour, 0-1.
double colourShare(const Screenshot& shot, const Area& area, uint32_t colour, int tolerance = 0);
void writePpm(const Screenshot& shot, const std::string& path); // to look at after a failure
// Share of the screen's pixels (sampled every fourth pixel each way) that are neither black nor
// the bare root: what a program has drawn, 0-1.
double drawnShare(const Screenshot& shot);
// Waits until at least minShare of the screen is drawn (the saver's first frame is on it);
// false after timeoutMs or when the watched program ends first.
bool waitForDrawnScreen(const VirtualScreen& screen, ChildProcess& owner, double minShare, int timeoutMs);

// ---- the saver's sandbox -----------------------------------------------------------------

std::string sylvaraExecutable(); // the built installation's Sylvara

// The first executable file NAME in a folder of $PATH; /usr/bin/NAME when there is none.
std::string findInPath(const std::string& name);

struct SaverSandbox {
    TempDir root;
    std::string registryRoot; // SYLVARA_REGISTRY_ROOT
    std::string configHome;   // XDG_CONFIG_HOME; not created: the program makes it
    std::string installDir;   // an empty folder, ending in '/'; "Path" names it at first

    SaverSandbox();
    SaverSandbox(const SaverSandbox&) = delete;
    SaverSandbox& operator=(const SaverSandbox&) = delete;
};

void setInstallPath(SaverSandbox& sandbox, const std::string& folder); // "Path" = folder + '/'
void useBuiltInstallation(SaverSandbox& sandbox); // "Path" = the build's installation tree
void removeInstallPath(SaverSandbox& sandbox);
// Copies the packs and preview.ppk of the build's installation tree into installDir.
void copyBuiltPacks(const SaverSandbox& sandbox);
std::string settingsPath(const SaverSandbox& sandbox);
void writeSettings(const SaverSandbox& sandbox, const Settings& settings); // layout 1
void writeSettingsBytes(const SaverSandbox& sandbox, const std::vector<unsigned char>& bytes);
// Writes an executable shell script (body after "#!/bin/sh") into installDir.
void writeInstalledScript(const SaverSandbox& sandbox, const std::string& name, const std::string& body);

// The environment the sandboxed program sees: DISPLAY, the registry root and the settings
// folder set; SDL_VIDEO_ALLOW_SCREENSAVER and SDL_VIDEODRIVER removed; then the extra changes.
std::vector<std::string> sandboxEnvironment(const SaverSandbox& sandbox, const std::string& display,
                                            const EnvChanges& extra = {});
bool startSylvara(ChildProcess& child, const SaverSandbox& sandbox, const std::string& display,
                  const std::vector<std::string>& args = {}, const EnvChanges& extra = {});

std::string fakeTimeLibrary(); // libfaketimeMT.so.1 of the faketime package, "" when missing
