// The saver's command-line options with the real executable: the usage and the errors before
// anything opens, a window of its own instead of the whole screen, the frame limit, options
// overriding the settings file, and the launch modes passing over them.
#include "support/e2e_support.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kOptionNames[] = {"--fps",    "--no-fps",   "--clock",         "--near",
                                    "--far",    "--calendar", "--quit-on-mouse", "--no-quit-on-mouse",
                                    "--window", "--max-fps",  "--help"};

int ignoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

struct TopWindow {
    unsigned long id = 0;
    std::string size; // "WxH"
};

// The mapped top-level windows of the screen.
std::vector<TopWindow> topLevelWindows(const VirtualScreen& screen)
{
    XSetErrorHandler(ignoreErrors);
    std::vector<TopWindow> windows;
    ::Display* x = XOpenDisplay(screen.display.c_str());
    if (!x)
        return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable)
                windows.push_back({children[i], std::to_string(attributes.width) + "x" +
                                                    std::to_string(attributes.height)});
        }
        XFree(children);
    }
    XCloseDisplay(x);
    return windows;
}

std::string describeWindows(const VirtualScreen& screen)
{
    std::string text;
    for (const TopWindow& window : topLevelWindows(screen))
        text += window.size + " ";
    return text;
}

// The mapped top-level window of the size "WxH"; 0 after timeoutMs or when the saver ends first.
unsigned long waitForWindowOfSize(const VirtualScreen& screen, ChildProcess& saver, const std::string& size,
                                  int timeoutMs)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end && isRunning(saver)) {
        for (const TopWindow& window : topLevelWindows(screen))
            if (window.size == size)
                return window.id;
        sleepMs(50);
    }
    return 0;
}

TEST(Options, HelpPrintsEveryOptionAndExitsZero)
{
    SaverSandbox sandbox;
    ProgramResult result =
        runProgram(sylvaraExecutable(), {"--help"}, sandboxEnvironment(sandbox, unusedDisplay()));
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* name : kOptionNames)
        EXPECT_NE(result.out.find(name), std::string::npos) << name << " is missing from:\n" << result.out;
    EXPECT_EQ(result.err, "");
}

TEST(Options, AnUnknownOptionIsNamedWithTheUsageAndExitsTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* firstLine;
    };
    const Case cases[] = {
        {{"--bogus"}, "Sylvara: unknown option \"--bogus\""},
        {{"-root", "--clock", "sometimes"},
         "Sylvara: option \"--clock\" takes analog, 12h, 24h or none, not \"sometimes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        SaverSandbox sandbox;
        // The display is never opened: no server is needed to be told of the mistake.
        ProgramResult result =
            runProgram(sylvaraExecutable(), c.args, sandboxEnvironment(sandbox, unusedDisplay()));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_NE(result.err.find("--max-fps N"), std::string::npos) << "no usage after the line";
    }
}

// /s and /c start their programs as ever, whatever follows them; the started program gets no
// arguments and the launcher reads no options.
TEST(Options, TheLaunchModesPassOverThem)
{
    for (const char* mode : {"/s", "/c"}) {
        SCOPED_TRACE(mode);
        SaverSandbox sandbox;
        const char* program = mode[1] == 's' ? "Sylvara" : "config";
        writeInstalledScript(sandbox, program, "echo $# > \"$(dirname \"$0\")/arguments\"\n");
        ProgramResult result = runProgram(sylvaraExecutable(), {mode, "--bogus", "--help"},
                                          sandboxEnvironment(sandbox, unusedDisplay()));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        for (int waited = 0; waited < 10000 && !fileExists(sandbox.installDir + "arguments"); waited += 20)
            sleepMs(20);
        EXPECT_EQ(readFileText(sandbox.installDir + "arguments"), "0\n") << program << " was not started";
    }
}

// --window (or a host's -window): a window of the size asked, else of the settings' mode, else
// 1024 x 768; the rest of the screen stays as it was. Closing the window ends the saver.
TEST(Options, WindowOpensAWindowInsteadOfTheWholeScreen)
{
    struct Case {
        std::vector<std::string> args;
        int resolutionIndex;
        const char* size;
    };
    const Case cases[] = {
        {{"--window"}, 0, "1024x768"},
        {{"-root", "--window", "400x300"}, 3, "400x300"},
        {{"--window"}, 2, "800x600"},
        // A host's own words: -window as --window, the others passed over.
        {{"-window"}, 0, "1024x768"},
        {{"-install", "-visual", "default", "-delay", "20000", "-window", "400x300"}, 0, "400x300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        VirtualScreen screen;
        ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
        SaverSandbox sandbox;
        useBuiltInstallation(sandbox);
        Settings settings = defaultSettings();
        settings.resolutionIndex = c.resolutionIndex;
        writeSettings(sandbox, settings);
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, c.args));
        unsigned long window = waitForWindowOfSize(screen, saver, c.size, 20000);
        ASSERT_NE(window, 0u) << "windows: " << describeWindows(screen)
                              << "; standard error: " << standardError(saver);
        ASSERT_TRUE(waitForDrawnScreen(screen, saver, 0.02, 20000)) << standardError(saver);
        EXPECT_EQ(describeWindows(screen).find("1280x800"), std::string::npos)
            << "the whole screen was taken";
        Screenshot shot = takeScreenshot(screen);
        int width = 0, height = 0;
        std::sscanf(c.size, "%dx%d", &width, &height);
        double bare = colourShare(shot, wholeScreen(shot), kScreenBackground, 8);
        double outside = 1.0 - double(width) * height / (1280.0 * 800.0);
        EXPECT_NEAR(bare, outside, 0.03) << "the bare root shows around the window only";

        ASSERT_TRUE(requestWindowClose(screen, window));
        ASSERT_TRUE(waitForExit(saver, 5000)) << "still running 5 s after the close request";
        EXPECT_EQ(exitCode(saver), 0) << standardError(saver);
    }
}

// --max-fps 10 draws about ten frames a second, counted by the saver itself. The range is
// generous: the check is that the limit holds, not how precisely on a busy machine.
TEST(Options, MaxFpsHoldsTheFrameRate)
{
    VirtualScreen screen;
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    useBuiltInstallation(sandbox);
    ChildProcess saver;
    ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, {"--window", "320x240", "--max-fps", "10"},
                             {{"SYLVARA_REPORT_FRAMES", "1"}}));
    ASSERT_TRUE(waitForDrawnScreen(screen, saver, 0.02, 20000)) << standardError(saver);
    sleepMs(4000);
    ASSERT_TRUE(isRunning(saver)) << standardError(saver);
    kill(saver.pid, SIGTERM);
    ASSERT_TRUE(waitForExit(saver, 5000));
    EXPECT_EQ(exitCode(saver), 0);
    std::string err = standardError(saver);
    unsigned frames = 0, milliseconds = 0;
    size_t at = err.find("Sylvara: drew ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "Sylvara: drew %u frames in %u ms", &frames, &milliseconds), 2);
    ASSERT_GE(milliseconds, 3000u) << err;
    double rate = frames * 1000.0 / milliseconds;
    EXPECT_GE(rate, 5.0) << err;
    EXPECT_LE(rate, 15.0) << err;
    // The frame times beside it: a load can only lengthen frames, and the limit keeps the
    // typical one near 100 ms.
    double median = 0.0, p99 = 0.0;
    at = err.find("Sylvara: frame time median ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "Sylvara: frame time median %lf ms, 99th percentile %lf ms",
                          &median, &p99),
              2)
        << err;
    EXPECT_GE(median, 50.0) << err;
    EXPECT_GE(p99, median) << err;
}

// A window of the saver's own that nobody can see (here unmapped, as a window manager does when
// it iconifies one) is not drawn: the saver goes quiet, draws again once the window is back,
// and says at its end how long it rested.
TEST(Options, AnOwnWindowThatIsHiddenIsNotDrawn)
{
    VirtualScreen screen;
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    useBuiltInstallation(sandbox);
    ChildProcess saver;
    ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, {"--window", "320x240"},
                             {{"SYLVARA_REPORT_FRAMES", "1"}}));
    unsigned long window = waitForWindowOfSize(screen, saver, "320x240", 20000);
    ASSERT_NE(window, 0u) << describeWindows(screen) << standardError(saver);
    ASSERT_TRUE(waitForDrawnScreen(screen, saver, 0.02, 20000)) << standardError(saver);

    ::Display* x = XOpenDisplay(screen.display.c_str());
    ASSERT_NE(x, nullptr);
    XUnmapWindow(x, window);
    XSync(x, False);
    EXPECT_TRUE(quietWithin(saver.pid, 3, 20000)) << "the saver goes on working unseen";
    sleepMs(1000);
    XMapWindow(x, window);
    XSync(x, False);
    XCloseDisplay(x);
    EXPECT_TRUE(waitForDrawnScreen(screen, saver, 0.02, 20000)) << "the saver does not draw again";

    ASSERT_TRUE(isRunning(saver)) << standardError(saver);
    kill(saver.pid, SIGTERM);
    ASSERT_TRUE(waitForExit(saver, 5000));
    EXPECT_EQ(exitCode(saver), 0);
    std::string err = standardError(saver);
    unsigned rested = 0;
    size_t at = err.find("Sylvara: rested ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "Sylvara: rested %u ms", &rested), 1) << err;
    EXPECT_GE(rested, 1000u) << err;
}

// An option wins over the settings file, in both directions: here, whether mouse motion after
// the first 3000 ms ends the saver.
TEST(Options, OverrideTheSettingsFileForTheRun)
{
    struct Case {
        bool fileSays;
        const char* option;
        bool ends;
    };
    for (const Case& c : {Case{false, "--quit-on-mouse", true}, Case{true, "--no-quit-on-mouse", false}}) {
        SCOPED_TRACE(c.option);
        VirtualScreen screen;
        ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
        SaverSandbox sandbox;
        copyBuiltPacks(sandbox);
        Settings settings = defaultSettings();
        settings.quitOnMouseMove = c.fileSays;
        writeSettings(sandbox, settings);
        std::vector<unsigned char> before = readFileBytes(settingsPath(sandbox));
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, {"-root", c.option},
                                 {{"SYLVARA_REPORT_EVENTS", "1"}}));
        ASSERT_NE(waitForFullScreenWindow(screen, saver, 20000), 0u) << standardError(saver);
        // The saver reports each motion it handles: the first one past 3000 ms decides.
        int late = moveMouseUntilReported(screen, saver, 300, 200, 3001, 30000);
        ASSERT_GE(late, 0) << "no mouse motion reported after 3000 ms: " << standardError(saver);
        EXPECT_EQ(reportedEvents(saver)[static_cast<size_t>(late)].quit, c.ends) << standardError(saver);
        if (!c.ends) {
            ASSERT_TRUE(isRunning(saver)) << standardError(saver);
            ASSERT_TRUE(pressKey(screen, "Escape"));
        }
        ASSERT_TRUE(waitForExit(saver, 5000)) << standardError(saver);
        EXPECT_EQ(exitCode(saver), 0) << standardError(saver);
        EXPECT_EQ(readFileBytes(settingsPath(sandbox)), before) << "the settings file was changed";
    }
}

} // namespace
