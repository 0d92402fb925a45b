/*
 * Supports end-to-end tests: it starts programs as leaders of their own process groups with a
 * chosen environment and their output in files, runs a private Xvfb, and watches it through
 * short-lived Xlib connections. Input goes through xdotool and client messages, and screenshots of
 * the root window become plain RGB for pixel comparisons. Nearly every wait is a poll loop on a
 * steady clock that also stops once the watched child has ended. isRunning is the one place that
 * reaps a child and sets its exited flag and wait status. kScreenBackground ties the painted root
 * to what drawnShare counts as bare, and the saver's standard error file is what reportedEvents
 * parses.
 */
#include "support/e2e_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since `since`, truncated; it only ever grows, so a loop bounded by it always
// ends.
int elapsedMs(Clock::time_point since)
{
    using std::chrono::milliseconds;
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// The pointers point into `strings` and stay valid only while that vector and its strings are
// unchanged. The trailing nullptr ends the list as execve and execv require.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returning 0 makes every X protocol error a no-op instead of Xlib's default of ending the
// process. The failing request then simply returns failure to its caller.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Opens the screen's server for one job; the caller closes it. The program under test makes
// and drops windows while the test looks at them: a window gone between two requests is not an
// error worth ending the test process for, which Xlib's default handler would do.
Display* openScreen(const VirtualScreen& screen)
{
    // An empty display means the server never started, so no connection is tried.
    if (screen.display.empty())
        return nullptr;
    XSetErrorHandler(ignoreXErrors);
    return XOpenDisplay(screen.display.c_str());
}

} // namespace

// ---- processes ---------------------------------------------------------------------------

static std::vector<std::string> withChanges(const std::vector<std::string>& base, const EnvChanges& changes)
{
    // Every entry whose name matches any change is dropped, duplicates included; then one entry is
    // added per change that has a value. For example, base {"A=1","B=2"} with changes {A->"3",
    // B->nullopt} gives {"A=3"}. An entry without '=' is compared by its whole text.
    std::vector<std::string> result;
    for (const std::string& item : base) {
        std::string name = item.substr(0, item.find('='));
        bool changed = false;
        for (const auto& change : changes)
            changed = changed || change.first == name;
        if (!changed)
            result.push_back(item);
    }
    for (const auto& change : changes)
        if (change.second)
            result.push_back(change.first + "=" + *change.second);
    return result;
}

std::vector<std::string> environmentWith(const EnvChanges& changes)
{
    std::vector<std::string> current;
    // Copies the test's own environment at the moment of the call; later setenv calls made by the
    // test are included.
    for (char** entry = environ; *entry; ++entry)
        current.push_back(*entry);
    return withChanges(current, changes);
}

ChildProcess::~ChildProcess()
{
    // The child leads a process group of its own; until it is reaped its id cannot name
    // anything else, so the group is ended with it (a launcher and what it started).
    if (pid > 0 && !exited) {
        kill(-pid, SIGKILL);
        waitpid(pid, &waitStatus, 0);
    }
}

bool startChild(ChildProcess& child, const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, const std::string& workDir,
                const std::string& inputPath)
{
    // Everything the child needs is built before fork, so between fork and exec the child only
    // makes system calls and allocates nothing.
    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = environment;
    std::vector<char*> argv = pointersTo(argvStrings);
    std::vector<char*> envp = pointersTo(envStrings);
    std::string outPath = child.outputs.file("stdout");
    std::string errPath = child.outputs.file("stderr");

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        int in = open(inputPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 marks a failure to set up the child and 127 a failed execve; exitCode shows either
        // one as an ordinary exit code.
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A process group of its own, so that a key press on the test's terminal never
        // reaches it and the test can end what it started without touching anything else;
        // and it goes when the test goes, however the test ends.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl took effect, no death signal would ever come; a changed
        // parent id shows this, and the child leaves.
        if (getppid() != parent)
            _exit(126);
        // The folder is changed after the files are opened, so relative output paths still resolve
        // in the test's folder.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid); // also here, so that the group exists before either side goes on
    child.pid = pid;
    child.exited = false;
    // Resets a record reused after an earlier child, so isRunning and exitCode see the new one.
    child.waitStatus = 0;
    return true;
}

bool isRunning(ChildProcess& child)
{
    if (child.pid <= 0 || child.exited)
        return false;
    // WNOHANG returns 0 while the child runs; only a return of its own pid means it was reaped.
    // The status then lands in waitStatus for exitCode.
    pid_t got = waitpid(child.pid, &child.waitStatus, WNOHANG);
    if (got == child.pid)
        child.exited = true;
    return !child.exited;
}

bool waitForExit(ChildProcess& child, int timeoutMs)
{
    Clock::time_point start = Clock::now();
    while (isRunning(child)) {
        if (elapsedMs(start) >= timeoutMs)
            return false;
        sleepMs(5);
    }
    // False when the record never held a started child, even though it is not running.
    return child.pid > 0;
}

int exitCode(const ChildProcess& child)
{
    // A child ended by a signal has exited set but fails WIFEXITED, so it also gives -1.
    if (!child.exited || !WIFEXITED(child.waitStatus))
        return -1;
    return WEXITSTATUS(child.waitStatus);
}

std::string standardOutput(const ChildProcess& child)
{
    return readFileText(child.outputs.file("stdout"));
}
std::string standardError(const ChildProcess& child)
{
    return readFileText(child.outputs.file("stderr"));
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::string& input, int timeoutMs)
{
    ProgramResult result;
    ChildProcess child;
    // The input file lives in the child's own output folder, so it goes away with the record.
    std::string inputPath = child.outputs.file("stdin");
    writeFileText(inputPath, input);
    if (!startChild(child, program, args, environment, "", inputPath))
        return result;
    // On a timeout status stays -1, and the output read below is whatever was written so far.
    if (waitForExit(child, timeoutMs))
        result.status = exitCode(child);
    result.out = standardOutput(child);
    result.err = standardError(child);
    return result; // a child still running is killed with its group here
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

long processorTicks(int pid)
{
    // The command name sits in parentheses and may hold spaces or ')', so parsing starts after the
    // last ')'.
    std::string stat = readFileText("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    // After the name: state (field 3) ... utime (14), stime (15).
    std::vector<std::string> fields;
    // Skips ") " to reach the state field. fields[i] is then field i+3, so fields[11] is utime
    // (14) and fields[12] is stime (15).
    size_t at = end + 2;
    while (at < stat.size() && fields.size() < 13) {
        size_t space = stat.find(' ', at);
        fields.push_back(stat.substr(at, space - at));
        at = space == std::string::npos ? stat.size() : space + 1;
    }
    return fields.size() < 13 ? -1 : std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

bool quietWithin(int pid, long ticks, int milliseconds)
{
    // Each round measures one whole second, so the time is rounded up to whole seconds: 2500 ms
    // gives three rounds. A value of 0 or less gives none and false. A round whose reading fails
    // (-1) is just skipped.
    for (int waited = 0; waited < milliseconds; waited += 1000) {
        long before = processorTicks(pid);
        sleepMs(1000);
        long after = processorTicks(pid);
        if (before >= 0 && after >= 0 && after - before <= ticks)
            return true;
    }
    return false;
}

static pid_t parentOf(pid_t pid)
{
    // /proc/PID/stat: "PID (COMMAND) STATE PPID ..."; the command may hold spaces and ')'.
    std::string stat = readFileText("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    // After the closing ')' come the state character and then the parent id, which is what " %c
    // %d" reads.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
        return -1;
    return parent;
}

std::vector<pid_t> descendantsOf(pid_t pid)
{
    // A snapshot of every process and its parent; one that vanished while being read gets parent
    // -1 and matches nothing.
    std::vector<std::pair<pid_t, pid_t>> all; // pid, parent
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The name is known to be all digits here, so stol does not throw on format (only an
        // out-of-range value would).
        pid_t child = static_cast<pid_t>(std::stol(name));
        all.emplace_back(child, parentOf(child));
    }
    // A breadth-first walk over the snapshot: found grows while it is scanned, so indices are
    // used, and children come before grandchildren. The starting pid is removed at the end.
    std::vector<pid_t> found{pid};
    for (size_t i = 0; i < found.size(); ++i) {
        for (const auto& [child, parent] : all) {
            if (parent == found[i])
                found.push_back(child);
        }
    }
    found.erase(found.begin());
    return found;
}

pid_t processRunning(const std::vector<pid_t>& pids, const std::string& path)
{
    std::error_code error;
    // Canonical resolves symlinks and relative parts the way /proc/PID/exe already shows them
    // resolved.
    std::filesystem::path wanted = std::filesystem::canonical(path, error);
    for (pid_t pid : pids) {
        std::filesystem::path exe =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && exe == wanted)
            return pid;
    }
    return -1;
}

bool waitUntilWaitingForChild(pid_t pid, int timeoutMs)
{
    Clock::time_point start = Clock::now();
    std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
    while (elapsedMs(start) < timeoutMs) {
        // The file is compared whole, so this relies on wchan holding just the function name with
        // no newline.
        if (readFileText(wchan) == "do_wait")
            return true;
        // The file vanishes once the process has ended (or is reaped), which ends the wait early.
        if (!fileExists(wchan))
            return false;
        sleepMs(10);
    }
    return false;
}

// ---- what the saver reports --------------------------------------------------------------

std::vector<ReportedEvent> reportedEvents(const ChildProcess& saver)
{
    static const std::string prefix = "Sylvara: event ";
    std::vector<ReportedEvent> events;
    std::string text = standardError(saver);
    size_t lineStart = 0;
    // Only lines ended by '\n' are taken, so a line still being written is left for a later call.
    for (size_t end; (end = text.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
        std::string line = text.substr(lineStart, end - lineStart);
        if (line.rfind(prefix, 0) != 0)
            continue;
        // "WHAT at T ms: OUTCOME"; WHAT may hold spaces, so the last " at " splits it off.
        size_t at = line.rfind(" at ");
        size_t colon = line.rfind(" ms: ");
        // A line without both separators, or with " ms: " before " at ", is not a report. For
        // example, "...event mouse motion at 1500 ms: ignored" gives what "mouse motion", ticks
        // 1500 and quit false.
        if (at == std::string::npos || colon == std::string::npos || at < prefix.size() || colon < at)
            continue;
        ReportedEvent event;
        event.what = line.substr(prefix.size(), at - prefix.size());
        // +4 skips " at "; strtoul stops at the space before "ms".
        event.ticks = static_cast<uint32_t>(std::strtoul(line.c_str() + at + 4, nullptr, 10));
        // +5 skips " ms: "; only an outcome of exactly "quit" counts, and anything else is not a
        // quit.
        event.quit = line.compare(colon + 5, std::string::npos, "quit") == 0;
        events.push_back(event);
    }
    return events;
}

static int findReported(const std::vector<ReportedEvent>& events, const std::string& what, size_t skip,
                        uint32_t minTicks)
{
    // `skip` counts reports from the start of the whole list, not matches, so earlier events of
    // any name are passed over.
    for (size_t i = skip; i < events.size(); ++i) {
        if (events[i].what == what && events[i].ticks >= minTicks)
            return static_cast<int>(i);
    }
    return -1;
}

int waitForReportedEvent(ChildProcess& saver, const std::string& what, int timeoutMs, size_t skip,
                         uint32_t minTicks)
{
    Clock::time_point start = Clock::now();
    for (;;) {
        // Looked at before the report is read: a saver that ended has written all it will write.
        bool running = isRunning(saver);
        int found = findReported(reportedEvents(saver), what, skip, minTicks);
        if (found >= 0 || !running || elapsedMs(start) >= timeoutMs)
            return found;
        sleepMs(20);
    }
}

// libfaketime (Debian package faketime), multi-threaded flavour; "" when it is not installed.
std::string fakeTimeLibrary()
{
    // The x86-64 and arm64 multiarch folders are tried before the plain one; the first file found
    // wins.
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1", "/usr/lib/faketime/libfaketimeMT.so.1"})
        if (fileExists(path))
            return path;
    return "";
}

// ---- virtual X server --------------------------------------------------------------------

std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // Without PATH, a common default is searched.
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The `<=` lets a trailing ':' produce one final, empty, entry.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "/usr/bin/" + name;
}

VirtualScreen::VirtualScreen(int w, int h, int depth, const std::string& server) : width(w), height(h)
{
    // Xvfb picks a free display number itself and writes it to the pipe once it listens.
    int ready[2];
    // Without the pipe no server is started; display stays empty and pid -1, so the destructor
    // does nothing.
    if (pipe(ready) != 0)
        return;
    std::string xvfb = server.empty() ? findInPath("Xvfb") : server;
    std::string fd = std::to_string(ready[1]);
    std::string size = std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(depth);
    std::vector<std::string> argStrings = {xvfb, "-displayfd", fd,    "-screen", "0",
                                           size, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv = pointersTo(argStrings);
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        // The child only writes, so it closes its copy of the read end; stdin, stdout and stderr
        // all go to /dev/null to keep the server quiet.
        close(ready[0]);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives its test
        if (getppid() != parent)
            _exit(127);
        execv(xvfb.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its write end so that a server that exits makes read return 0 instead of
    // blocking the loop.
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        return;
    }
    pid = child;

    std::string number;
    Clock::time_point start = Clock::now();
    // Reads the display number a byte at a time until a newline, end of file, or 20 seconds. Each
    // poll waits at most 200 ms, so the time limit is checked regularly.
    while (elapsedMs(start) < 20000) {
        pollfd poller = {ready[0], POLLIN, 0};
        if (poll(&poller, 1, 200) > 0) {
            char c;
            ssize_t got = read(ready[0], &c, 1);
            if (got <= 0 || c == '\n')
                break;
            number += c;
        }
    }
    close(ready[0]);
    // No number means the server did not come up; pid stays set, so the destructor still stops the
    // process.
    if (number.empty())
        return;
    display = ":" + number;

    // Paint the bare root a colour no picture of the saver is made of. -noreset keeps it
    // after this connection closes.
    if (Display* x = openScreen(*this)) {
        int screenNumber = DefaultScreen(x);
        XColor colour = {};
        // Each 8-bit channel of 0xRRGGBB is scaled to X's 16-bit range: 0xff * 257 = 0xffff and 0
        // stays 0.
        colour.red = static_cast<unsigned short>(((kScreenBackground >> 16) & 0xff) * 257);
        colour.green = static_cast<unsigned short>(((kScreenBackground >> 8) & 0xff) * 257);
        colour.blue = static_cast<unsigned short>((kScreenBackground & 0xff) * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        XAllocColor(x, DefaultColormap(x, screenNumber), &colour);
        Window root = RootWindow(x, screenNumber);
        XSetWindowBackground(x, root, colour.pixel);
        XClearWindow(x, root);
        // XSync makes the server carry out the painting before the connection closes.
        XSync(x, False);
        XCloseDisplay(x);
    }
}

VirtualScreen::~VirtualScreen()
{
    if (pid <= 0)
        return;
    // Only the server's pid is signalled; it then gets five seconds to exit, polled every 10 ms,
    // before SIGKILL.
    kill(pid, SIGTERM);
    Clock::time_point start = Clock::now();
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (elapsedMs(start) > 5000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        sleepMs(10);
    }
}

static bool serverListens(int number)
{
    std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    // When no socket can be made, the number is reported as taken, so the search moves on.
    if (s < 0)
        return true;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The abstract socket that servers open beside the file one.
    std::memcpy(address.sun_path + 1, name.c_str(), name.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bool listening = connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0;
    close(s);
    return listening;
}

std::string unusedDisplay()
{
    // A number counts as free only with no socket file, no lock file and nothing on the abstract
    // socket. When 271 through 999 are all taken, ":999" is still returned.
    for (int number = 271; number < 1000; ++number) {
        std::string n = std::to_string(number);
        if (fileExists("/tmp/.X11-unix/X" + n) || fileExists("/tmp/.X" + n + "-lock") ||
            serverListens(number))
            continue;
        return ":" + n;
    }
    return ":999";
}

static Window fullScreenWindow(Display* x, int width, int height)
{
    Window root = DefaultRootWindow(x);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(x, root, &rootReturn, &parent, &children, &count))
        return 0;
    // Topmost first: the saver's window is the last one mapped.
    for (unsigned int i = count; i-- > 0 && !found;) {
        XWindowAttributes attributes;
        // A window destroyed since the query fails here; the handler swallows the error and the
        // window is passed over.
        if (!XGetWindowAttributes(x, children[i], &attributes))
            continue;
        if (attributes.map_state == IsViewable && attributes.x <= 0 && attributes.y <= 0 &&
            attributes.x + attributes.width >= width && attributes.y + attributes.height >= height)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long waitForFullScreenWindow(const VirtualScreen& screen, ChildProcess& owner, int timeoutMs)
{
    Display* x = openScreen(screen);
    if (!x)
        return 0;
    Clock::time_point start = Clock::now();
    Window found = 0;
    // One connection serves the whole wait; it ends at the first match, the time limit, or the
    // owner's end.
    while (!found && elapsedMs(start) < timeoutMs && isRunning(owner)) {
        found = fullScreenWindow(x, screen.width, screen.height);
        if (!found)
            sleepMs(20);
    }
    XCloseDisplay(x);
    return found;
}

bool windowExists(const VirtualScreen& screen, unsigned long window)
{
    Display* x = openScreen(screen);
    if (!x)
        return false;
    XWindowAttributes attributes;
    // An unknown window makes this fail with BadWindow; the handler swallows it and the result is
    // 0.
    bool exists = XGetWindowAttributes(x, window, &attributes) != 0;
    XCloseDisplay(x);
    return exists;
}

// ---- input -------------------------------------------------------------------------------

bool xdotool(const VirtualScreen& screen, const std::vector<std::string>& args)
{
    std::vector<std::string> environment = environmentWith({{"DISPLAY", screen.display}});
    // runProgram's default limit applies, so a hung xdotool counts as a failure after 20 seconds.
    return runProgram(findInPath("xdotool"), args, environment).status == 0;
}

bool pressKey(const VirtualScreen& screen, const std::string& keyName)
{
    return xdotool(screen, {"key", keyName});
}

bool moveMouse(const VirtualScreen& screen, int x, int y)
{
    return xdotool(screen, {"mousemove", std::to_string(x), std::to_string(y)});
}

bool clickMouse(const VirtualScreen& screen, int button)
{
    return xdotool(screen, {"click", std::to_string(button)});
}

bool requestWindowClose(const VirtualScreen& screen, unsigned long window)
{
    Display* x = openScreen(screen);
    if (!x)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    // data.l[0] names the protocol and data.l[1] carries the timestamp, as WM_PROTOCOLS messages
    // do.
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that made the window.
    Status sent = XSendEvent(x, window, False, NoEventMask, &event);
    // Flushes the event to the server before the connection closes.
    XSync(x, False);
    XCloseDisplay(x);
    return sent != 0;
}

int moveMouseUntilReported(const VirtualScreen& screen, ChildProcess& saver, int x, int y, uint32_t minTicks,
                           int timeoutMs, size_t skip)
{
    Clock::time_point start = Clock::now();
    for (;;) {
        // A motion reported since the last round already satisfies the call, so no more motion is
        // sent.
        int already = findReported(reportedEvents(saver), "mouse motion", skip, minTicks);
        if (already >= 0)
            return already;
        // Two different spots each round, so the pointer really moves even when it already sits at
        // (x, y), where a single move would make no motion.
        if (!moveMouse(screen, x, y) || !moveMouse(screen, x + 37, y + 23))
            return -1;
        int left = timeoutMs - elapsedMs(start);
        // Each round waits at most 200 ms, and never more than the time left, clamped to 0.
        int found =
            waitForReportedEvent(saver, "mouse motion", std::max(0, std::min(left, 200)), skip, minTicks);
        if (found >= 0 || !isRunning(saver) || elapsedMs(start) >= timeoutMs)
            return found;
    }
}

// ---- screenshots -------------------------------------------------------------------------

static int channelOf(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make the shift loop below run without end, so it gives 0.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    unsigned long value = (pixel & mask) >> shift;
    unsigned long maximum = mask >> shift;
    // Scales the channel to 0-255. For mask 0xf800, shift is 11 and maximum 31: a value of 31
    // gives 255 and 16 gives 131. For mask 0xff0000 the value passes through unchanged.
    return static_cast<int>(value * 255 / maximum);
}

Screenshot takeScreenshot(const VirtualScreen& screen)
{
    Screenshot shot;
    Display* x = openScreen(screen);
    if (!x)
        return shot;
    Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    // The root's size is read from the server, not from the screen's width and height fields.
    XGetWindowAttributes(x, root, &attributes);
    XImage* image = XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // When XGetImage fails, the shot stays 0 by 0 with no pixels, and every comparison treats it
    // as outside.
    if (image) {
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.rgb.resize(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 3);
        size_t at = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int px = 0; px < shot.width; ++px) {
                unsigned long pixel = XGetPixel(image, px, y);
                shot.rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->red_mask));
                shot.rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->green_mask));
                shot.rgb[at++] = static_cast<unsigned char>(channelOf(pixel, image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return shot;
}

Area wholeScreen(const Screenshot& shot)
{
    return Area{0, 0, shot.width, shot.height};
}

static bool insideBoth(const Screenshot& a, const Screenshot& b, const Area& r)
{
    // Requires a non-empty area lying wholly inside both shots; this also guards every index the
    // callers compute.
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= a.width &&
           r.y + r.height <= a.height && r.x + r.width <= b.width && r.y + r.height <= b.height;
}

double meanDifference(const Screenshot& a, const Screenshot& b, const Area& area)
{
    // An area that does not fit counts as the largest possible difference.
    if (!insideBoth(a, b, area))
        return 255.0;
    double total = 0.0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        size_t rowA = (size_t(y) * size_t(a.width) + size_t(area.x)) * 3;
        size_t rowB = (size_t(y) * size_t(b.width) + size_t(area.x)) * 3;
        for (size_t i = 0; i < static_cast<size_t>(area.width) * 3; ++i)
            total += std::abs(int(a.rgb[rowA + i]) - int(b.rgb[rowB + i]));
    }
    // For example, a 2x1 area where one pixel differs by 10 in each channel and the other matches
    // gives 30 / (3*2*1) = 5.
    return total / (3.0 * area.width * area.height);
}

double colourShare(const Screenshot& shot, const Area& area, uint32_t colour, int tolerance)
{
    // An area that does not fit counts as holding none of the colour.
    if (!insideBoth(shot, shot, area))
        return 0.0;
    const int want[3] = {int(colour >> 16) & 0xff, int(colour >> 8) & 0xff, int(colour) & 0xff};
    size_t matching = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            size_t at =
                (static_cast<size_t>(y) * static_cast<size_t>(shot.width) + static_cast<size_t>(x)) * 3;
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::abs(int(shot.rgb[at + static_cast<size_t>(c)]) - want[c]) <= tolerance;
            matching += match ? 1 : 0;
        }
    }
    return double(matching) / (double(area.width) * double(area.height));
}

double drawnShare(const Screenshot& shot)
{
    const int root[3] = {int(kScreenBackground >> 16) & 0xff, int(kScreenBackground >> 8) & 0xff,
                         int(kScreenBackground) & 0xff};
    size_t drawn = 0;
    size_t all = 0;
    // Samples one pixel in every 4x4 block, so a 1280x800 shot gives 320*200 = 64000 samples.
    // `all` counts them in the inner loop's increment.
    for (int y = 0; y < shot.height; y += 4) {
        for (int x = 0; x < shot.width; x += 4, ++all) {
            const unsigned char* p = &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
            // Near-black (every channel 8 or below) counts as not drawn, as does the exact root
            // colour, which drawnShare compares with no tolerance.
            bool black = p[0] <= 8 && p[1] <= 8 && p[2] <= 8;
            bool bare = p[0] == root[0] && p[1] == root[1] && p[2] == root[2];
            drawn += (black || bare) ? 0 : 1;
        }
    }
    // An empty shot, for example one from a failed capture, has no samples and gives 0.
    return all ? double(drawn) / double(all) : 0.0;
}

bool waitForDrawnScreen(const VirtualScreen& screen, ChildProcess& owner, double minShare, int timeoutMs)
{
    Clock::time_point start = Clock::now();
    while (isRunning(owner) && elapsedMs(start) < timeoutMs) {
        // A fresh screenshot, with its own connection, is taken every round.
        if (drawnShare(takeScreenshot(screen)) >= minShare)
            return true;
        sleepMs(20);
    }
    return false;
}

void writePpm(const Screenshot& shot, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Binary PPM (P6) with a maximum value of 255 takes the rgb bytes as they are: rows top first,
    // 3 bytes a pixel.
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
}

// ---- the saver's sandbox -----------------------------------------------------------------

std::string sylvaraExecutable()
{
    return std::string(SYLVARA_INSTALL_TREE) + "/Sylvara";
}

static std::string pathValueFile(const SaverSandbox& sandbox)
{
    // The value "Path" is a file of that name in the Settings key folder under the registry root;
    // its contents are the folder.
    return sandbox.registryRoot + "/Software/Tavrix/Sylvara/Settings/Path";
}

SaverSandbox::SaverSandbox()
{
    registryRoot = root.file("registry");
    configHome = root.file("config");
    installDir = root.file("install") + "/";
    // The key folder is made so the value can be written; configHome is left for the program to
    // create.
    makeFolders(installDir);
    makeFolders(registryRoot + "/Software/Tavrix/Sylvara/Settings");
    // installDir already ends in '/', so the value has the same form that setInstallPath writes.
    writeFileText(pathValueFile(*this), installDir);
}

void setInstallPath(SaverSandbox& sandbox, const std::string& folder)
{
    std::string value = folder;
    // An empty folder becomes "/".
    if (value.empty() || value.back() != '/')
        value += '/';
    writeFileText(pathValueFile(sandbox), value);
}

void useBuiltInstallation(SaverSandbox& sandbox)
{
    setInstallPath(sandbox, SYLVARA_INSTALL_TREE);
}

void removeInstallPath(SaverSandbox& sandbox)
{
    std::error_code ignored;
    // A missing value file is not an error here.
    std::filesystem::remove(pathValueFile(sandbox), ignored);
}

void copyBuiltPacks(const SaverSandbox& sandbox)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(SYLVARA_INSTALL_TREE, error)) {
        std::string name = entry.path().filename().string();
        // Needs at least one character before ".pak", so a file named just ".pak" is not copied.
        bool pack = name.size() > 4 && name.compare(name.size() - 4, 4, ".pak") == 0;
        if (pack || name == "preview.ppk")
            std::filesystem::copy_file(entry.path(), sandbox.installDir + name,
                                       std::filesystem::copy_options::overwrite_existing, error);
    }
}

std::string settingsPath(const SaverSandbox& sandbox)
{
    return sandbox.configHome + "/Tavrix_Sylvara_cfg";
}

void writeSettingsBytes(const SaverSandbox& sandbox, const std::vector<unsigned char>& bytes)
{
    makeFolders(sandbox.configHome);
    writeFileBytes(settingsPath(sandbox), bytes);
}

void writeSettings(const SaverSandbox& sandbox, const Settings& settings)
{
    SettingsFile file;
    file.settings = settings;
    writeSettingsBytes(sandbox, encodeSettingsFile(file));
}

void writeInstalledScript(const SaverSandbox& sandbox, const std::string& name, const std::string& body)
{
    std::string path = sandbox.installDir + name;
    writeFileText(path, "#!/bin/sh\n" + body);
    // 0755 so the program under test can execute the script.
    chmod(path.c_str(), 0755);
}

std::vector<std::string> sandboxEnvironment(const SaverSandbox& sandbox, const std::string& display,
                                            const EnvChanges& extra)
{
    // A name mapped to nullopt is removed, so the program falls back to its own choice for those
    // SDL variables.
    EnvChanges changes = {
        {"DISPLAY", display},
        {"SYLVARA_REGISTRY_ROOT", sandbox.registryRoot},
        {"XDG_CONFIG_HOME", sandbox.configHome},
        {"SDL_VIDEO_ALLOW_SCREENSAVER", std::nullopt},
        {"SDL_VIDEODRIVER", std::nullopt},
    };
    // extra is applied last, so it can override or remove any of the values above, DISPLAY
    // included.
    return withChanges(environmentWith(changes), extra);
}

bool startSylvara(ChildProcess& child, const SaverSandbox& sandbox, const std::string& display,
                  const std::vector<std::string>& args, const EnvChanges& extra)
{
    // The working folder is the sandbox root, so any relative files the program writes land in the
    // temporary tree.
    return startChild(child, sylvaraExecutable(), args, sandboxEnvironment(sandbox, display, extra),
                      sandbox.root.path);
}
