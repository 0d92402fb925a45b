// The real Sylvara in its modes: the full-screen saver on a virtual screen of its own, driven by
// real X input; /s and /c starting stand-in programs from a temporary installation folder; and
// a display with no server behind it.
#include "support/e2e_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool waitForFile(const std::string& path, int timeoutMs)
{
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fileExists(path)) {
        if (Clock::now() >= end)
            return false;
        sleepMs(10);
    }
    return true;
}

// The saver on a 1280x800 virtual screen, from a sandbox holding the built packs.
struct SaverRun {
    VirtualScreen screen;
    SaverSandbox sandbox;
    ChildProcess saver;
    unsigned long window = 0;
    Clock::time_point started; // just before the process was made: its clock starts later
    Clock::time_point shown;   // when its window was first seen
};

int msSince(Clock::time_point since)
{
    using std::chrono::milliseconds;
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

// Why the saver is gone, for failure messages.
std::string endOf(ChildProcess& saver)
{
    if (isRunning(saver))
        return "still running";
    return "exit code " + std::to_string(exitCode(saver)) + ", standard error: " + standardError(saver);
}

void startSaver(SaverRun& run)
{
    ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
    copyBuiltPacks(run.sandbox);
    run.started = Clock::now();
    ASSERT_TRUE(startSylvara(run.saver, run.sandbox, run.screen.display));
    run.window = waitForFullScreenWindow(run.screen, run.saver, 20000);
    run.shown = Clock::now();
    ASSERT_NE(run.window, 0u) << "no full-screen window; standard error: " << standardError(run.saver);
}

void sleepUntil(const SaverRun& run, int millisecondsAfterShown)
{
    std::this_thread::sleep_until(run.shown + std::chrono::milliseconds(millisecondsAfterShown));
}

// Moves the pointer to two different places, so that it really moves wherever it was (it
// starts in the middle of the screen).
bool wiggleMouse(const VirtualScreen& screen, int x, int y)
{
    return moveMouse(screen, x, y) && moveMouse(screen, x + 37, y + 23);
}

Settings settingsWithMouseQuit(bool quitOnMouseMove)
{
    Settings settings = defaultSettings();
    settings.quitOnMouseMove = quitOnMouseMove;
    return settings;
}

TEST(Saver, CoversTheScreenAndEndsOnEscape)
{
    SaverRun run;
    ASSERT_EQ(colourShare(takeScreenshot(run.screen), Area{0, 0, 1280, 800}, kScreenBackground), 1.0);
    startSaver(run);
    if (HasFatalFailure())
        return;

    sleepMs(300);
    Screenshot shot = takeScreenshot(run.screen);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 800);
    double bare = colourShare(shot, wholeScreen(shot), kScreenBackground, 8);
    if (bare > 0.0)
        writePpm(shot, ::testing::TempDir() + "saver-covers-screen.ppm");
    EXPECT_EQ(bare, 0.0) << "the bare root shows through";
    ASSERT_TRUE(isRunning(run.saver)) << endOf(run.saver);

    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 2000)) << "still running 2 s after Escape";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
    Screenshot after = takeScreenshot(run.screen);
    EXPECT_EQ(colourShare(after, wholeScreen(after), kScreenBackground), 1.0) << "the window stayed";
}

// With mouse quitting allowed, motion in the first 3000 ms, other keys, mouse buttons and a
// window-close request all leave the saver running; motion after that ends it.
TEST(Saver, IgnoresEverythingButAllowedLateMouseMotion)
{
    SaverRun run;
    writeSettings(run.sandbox, settingsWithMouseQuit(true));
    startSaver(run);
    if (HasFatalFailure())
        return;

    // The saver's clock starts after its process does, and it reads input just before each
    // frame: motion sent once its first frame shows, and done while the process is younger
    // than 2400 ms, reaches it a frame later, inside its first 3000 ms. A machine too busy for
    // that (or a scene too dark to see) cannot make this check; the test goes on without it.
    bool drawn = waitForDrawnScreen(run.screen, run.saver, 0.5, 2000 - msSince(run.started));
    std::this_thread::sleep_until(std::max(Clock::now(), run.started + std::chrono::milliseconds(1000)));
    if (drawn && msSince(run.started) <= 2100) {
        ASSERT_TRUE(wiggleMouse(run.screen, 200, 150));
        bool early = msSince(run.started) <= 2400;
        sleepMs(500);
        if (early) {
            ASSERT_TRUE(isRunning(run.saver))
                << "mouse motion in the first seconds ended the saver: " << endOf(run.saver);
        } else if (!isRunning(run.saver)) {
            GTEST_SKIP() << "the early motion could not be sent in time";
        }
    } else {
        std::printf("note: no picture %d ms after the start; no early motion sent\n", msSince(run.started));
    }

    sleepUntil(run, 3500);
    for (const char* key : {"space", "Return", "a", "F1"})
        ASSERT_TRUE(pressKey(run.screen, key));
    ASSERT_TRUE(clickMouse(run.screen, 1));
    ASSERT_TRUE(clickMouse(run.screen, 3));
    ASSERT_TRUE(requestWindowClose(run.screen, run.window));
    sleepMs(700);
    ASSERT_TRUE(isRunning(run.saver))
        << "a key, a button or the close request ended the saver: " << endOf(run.saver);
    EXPECT_TRUE(windowExists(run.screen, run.window));

    ASSERT_TRUE(wiggleMouse(run.screen, 900, 600));
    ASSERT_TRUE(waitForExit(run.saver, 2000)) << "late mouse motion did not end the saver";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
}

TEST(Saver, MouseMotionDoesNotEndItUnlessTheSettingsSaySo)
{
    SaverRun run;
    writeSettings(run.sandbox, settingsWithMouseQuit(false));
    startSaver(run);
    if (HasFatalFailure())
        return;

    sleepUntil(run, 1000);
    ASSERT_TRUE(wiggleMouse(run.screen, 200, 150));
    sleepUntil(run, 3500);
    ASSERT_TRUE(wiggleMouse(run.screen, 900, 600));
    sleepMs(700);
    ASSERT_TRUE(isRunning(run.saver))
        << "mouse motion ended the saver against its settings: " << endOf(run.saver);

    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 2000)) << "still running 2 s after Escape";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
}

// Mapping the window under the pointer gives the saver a motion event of its own. A scene that
// takes longer than 3000 ms to build must not end on that motion when mouse quitting is on:
// nobody moved the mouse. The saver is stopped as soon as its window shows, while it is still
// reading its packs, and let go 3.5 s later. (A pipe in place of a pack would make a slower
// start, but a pack that is not a regular file is refused unread.)
TEST(Saver, SlowStartDoesNotEndOnItsOwnStartupMotion)
{
    SaverRun run;
    ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
    writeSettings(run.sandbox, settingsWithMouseQuit(true));
    copyBuiltPacks(run.sandbox);

    ASSERT_TRUE(startSylvara(run.saver, run.sandbox, run.screen.display));
    run.window = waitForFullScreenWindow(run.screen, run.saver, 20000);
    ASSERT_EQ(kill(run.saver.pid, SIGSTOP), 0);
    run.shown = Clock::now();
    ASSERT_NE(run.window, 0u) << endOf(run.saver);
    sleepUntil(run, 3500);
    ASSERT_EQ(kill(run.saver.pid, SIGCONT), 0);
    ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 20000)) << endOf(run.saver);
    sleepMs(700);
    ASSERT_TRUE(isRunning(run.saver)) << "the saver ended by itself: " << endOf(run.saver);

    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 2000)) << "still running 2 s after Escape";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
}

TEST(Saver, WithoutAnXServerReportsTheVideoFailure)
{
    SaverSandbox sandbox;
    useBuiltInstallation(sandbox);
    ChildProcess saver;
    ASSERT_TRUE(startSylvara(saver, sandbox, unusedDisplay()));
    ASSERT_TRUE(waitForExit(saver, 20000));
    EXPECT_EQ(exitCode(saver), 1);
    std::string errors = standardError(saver);
    EXPECT_EQ(errors.rfind("Video initialization failed: ", 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_EQ(standardOutput(saver), "") << "something took the terminal over";
}

std::string pathValueFile(const SaverSandbox& sandbox)
{
    return sandbox.registryRoot + "/Software/Tavrix/Sylvara/Settings/Path";
}

// An installation the saver cannot start from is reported in one line on standard error, and
// before the display is touched: these runs have no X server at all.
TEST(Saver, SaysWhyItCannotFindItsPacks)
{
    struct Case {
        const char* what;
        const char* pathValue; // nullptr: no "Path" value at all; "@" stands for the sandbox folder
        std::vector<std::string> expected; // parts of the message, "@" and "#" as below
    };
    // "@": the installation folder of the sandbox; "#": the file "Path" is read from.
    const Case cases[] = {
        {"no Path value", nullptr, {"no main.pak in the current folder", "no \"Path\" value", "no file #"}},
        {"a folder without packs", "@", {"no main.pak in @", "\"Path\" is \"@\" in #"}},
        {"a folder without its separator", "@empty", {"no main.pak in @empty", "must end with /"}},
        {"a folder that does not exist", "@missing/", {"\"@missing/\" does not exist", "in #"}},
        {"a file", "@file", {"\"@file\" is not a folder", "in #"}},
        {"a file named as a folder", "@file/", {"\"@file/\" is not a folder", "in #"}},
        {"a loop of symbolic links", "@loop/", {"\"@loop/\" is a loop of symbolic links", "in #"}},
        {"main.pak a loop of symbolic links",
         "@looped/",
         {"main.pak in @looped/ is a loop of symbolic links", "\"Path\" is \"@looped/\" in #"}},
        // Raw bytes of the value come back escaped, as the pack tool lists names: the message
        // stays one line and holds no byte that is not text.
        {"a line break, an escape and a byte that is not UTF-8",
         "@new\nline\x1B[2J\xFF/",
         {"\"@new\\x0Aline\\x1B[2J\\xFF/\" does not exist", "in #"}},
        {"well-formed UTF-8 and a backslash",
         "@\xD0\xBB\xD0\xB8\xD1\x81\\t/",
         {"\"@\xD0\xBB\xD0\xB8\xD1\x81\\t/\" does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaverSandbox sandbox;
        auto expand = [&](std::string text) {
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, sandbox.installDir);
            for (size_t at; (at = text.find('#')) != std::string::npos;)
                text.replace(at, 1, pathValueFile(sandbox));
            return text;
        };
        writeFileText(sandbox.installDir + "file", "");
        makeFolders(sandbox.installDir + "empty");
        ASSERT_EQ(symlink("loop", (sandbox.installDir + "loop").c_str()), 0);
        makeFolders(sandbox.installDir + "looped");
        ASSERT_EQ(symlink("main.pak", (sandbox.installDir + "looped/main.pak").c_str()), 0);
        if (c.pathValue)
            writeFileText(pathValueFile(sandbox), expand(c.pathValue));
        else
            removeInstallPath(sandbox);
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, unusedDisplay()));
        ASSERT_TRUE(waitForExit(saver, 20000));
        EXPECT_EQ(exitCode(saver), 1);
        std::string errors = standardError(saver);
        EXPECT_EQ(errors.rfind("Sylvara: ", 0), 0u) << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
        for (const std::string& part : c.expected)
            EXPECT_NE(errors.find(expand(part)), std::string::npos)
                << "no \"" << expand(part) << "\" in " << errors;
    }
}

// The X server going away under a running saver (killed, crashed, the session ended) ends it with
// its own one line and status 1, not with the windowing library's message.
TEST(Saver, LosingTheXServerEndsItWithItsOwnLine)
{
    SaverRun run;
    ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
    useBuiltInstallation(run.sandbox);
    ASSERT_TRUE(startSylvara(run.saver, run.sandbox, run.screen.display));
    ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 30000)) << endOf(run.saver);
    ASSERT_EQ(kill(run.screen.pid, SIGKILL), 0);
    ASSERT_TRUE(waitForExit(run.saver, 20000)) << "the saver outlived its X server";
    EXPECT_EQ(exitCode(run.saver), 1) << endOf(run.saver);
    const std::string errors = standardError(run.saver);
    const std::string line = "Sylvara: lost the connection to the X display " + run.screen.display +
                             " (the X server ended or closed the connection)\n";
    EXPECT_EQ(errors, line);
}

// "Path" written by echo or an editor ends in a line break; the saver starts all the same.
TEST(Saver, TakesALineBreakAfterThePathValueAway)
{
    for (const char* ending : {"\n", "\r\n"}) {
        SCOPED_TRACE(ending[0] == '\r' ? "CR LF" : "LF");
        SaverRun run;
        ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
        copyBuiltPacks(run.sandbox);
        writeFileText(pathValueFile(run.sandbox), run.sandbox.installDir + ending);
        ASSERT_TRUE(startSylvara(run.saver, run.sandbox, run.screen.display));
        ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 20000)) << endOf(run.saver);
        ASSERT_TRUE(pressKey(run.screen, "Escape"));
        ASSERT_TRUE(waitForExit(run.saver, 10000));
        EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
    }
}

// A stand-in for an installed program: notes what it was started with, then holds on until
// the test creates "release" (or its folder goes), and notes that it finished.
std::string standInScript(int exitStatus)
{
    return "d=$(dirname \"$0\")\n"
           "env > \"$d/environment\"\n"
           "pwd > \"$d/folder\"\n"
           "echo $# > \"$d/arguments\"\n"
           "if [ -t 0 ]; then : > \"$d/terminal\"; fi\n"
           ": > \"$d/started\"\n"
           "i=0\n"
           "while [ ! -e \"$d/release\" ] && [ -d \"$d\" ] && [ $i -lt 1200 ]; do\n"
           "    sleep 0.05; i=$((i+1))\n"
           "done\n"
           ": > \"$d/finished\"\n"
           "exit " +
           std::to_string(exitStatus) + "\n";
}

std::string installFolder(const SaverSandbox& sandbox)
{
    return std::filesystem::canonical(sandbox.installDir).string();
}

TEST(RunMode, StartsTheInstalledSaverAndWaitsForIt)
{
    SaverSandbox sandbox;
    writeInstalledScript(sandbox, "Sylvara", standInScript(3));
    ChildProcess launcher;
    // The launcher itself shows nothing: it needs no X server.
    ASSERT_TRUE(startSylvara(launcher, sandbox, unusedDisplay(), {"/s"}));
    ASSERT_TRUE(waitForFile(sandbox.installDir + "started", 10000)) << standardError(launcher);

    sleepMs(200);
    EXPECT_TRUE(isRunning(launcher)) << "the launcher did not wait for the saver";
    writeFileText(sandbox.installDir + "release", "");
    ASSERT_TRUE(waitForExit(launcher, 10000));
    EXPECT_EQ(exitCode(launcher), 0) << "the saver's own status 3 must not come through";
    EXPECT_TRUE(fileExists(sandbox.installDir + "finished"));

    std::string environment = "\n" + readFileText(sandbox.installDir + "environment");
    EXPECT_NE(environment.find("\nSDL_VIDEO_ALLOW_SCREENSAVER=1\n"), std::string::npos) << environment;
    EXPECT_EQ(readFileText(sandbox.installDir + "folder"), installFolder(sandbox) + "\n");
    EXPECT_EQ(readFileText(sandbox.installDir + "arguments"), "0\n");
}

TEST(ConfigureMode, StartsTheSettingsProgramAndReturnsAtOnce)
{
    SaverSandbox sandbox;
    writeInstalledScript(sandbox, "config", standInScript(0));
    ChildProcess launcher;
    ASSERT_TRUE(startSylvara(launcher, sandbox, unusedDisplay(), {"/c"}));
    ASSERT_TRUE(waitForExit(launcher, 10000)) << "the launcher waited for the settings program";
    EXPECT_EQ(exitCode(launcher), 0);

    // The settings program goes on after the launcher has gone.
    ASSERT_TRUE(waitForFile(sandbox.installDir + "started", 10000));
    EXPECT_FALSE(fileExists(sandbox.installDir + "finished"));
    EXPECT_FALSE(fileExists(sandbox.installDir + "terminal"));
    writeFileText(sandbox.installDir + "release", "");
    EXPECT_TRUE(waitForFile(sandbox.installDir + "finished", 10000));
    EXPECT_EQ(readFileText(sandbox.installDir + "folder"), installFolder(sandbox) + "\n");
    EXPECT_EQ(readFileText(sandbox.installDir + "arguments"), "0\n");
    std::string environment = "\n" + readFileText(sandbox.installDir + "environment");
    EXPECT_EQ(environment.find("\nSDL_VIDEO_ALLOW_SCREENSAVER="), std::string::npos);
}

// From a terminal the settings menu needs the keys: the launcher runs the settings program in
// the foreground, on the same terminal, and returns when it ends.
TEST(ConfigureMode, FromATerminalWaitsForTheSettingsProgram)
{
    SaverSandbox sandbox;
    writeInstalledScript(sandbox, "config", standInScript(0));
    ChildProcess terminal;
    // script(1) gives the launcher a pseudo-terminal as its standard input and output.
    ASSERT_TRUE(startChild(terminal, "/usr/bin/script",
                           {"-qec", "'" + sylvaraExecutable() + "' /c", "/dev/null"},
                           sandboxEnvironment(sandbox, unusedDisplay()), sandbox.root.path));
    ASSERT_TRUE(waitForFile(sandbox.installDir + "started", 10000)) << standardError(terminal);
    EXPECT_TRUE(fileExists(sandbox.installDir + "terminal")) << "the settings program has no terminal";

    sleepMs(300);
    EXPECT_TRUE(isRunning(terminal)) << "the launcher returned while the settings program runs";
    EXPECT_FALSE(fileExists(sandbox.installDir + "finished"));
    writeFileText(sandbox.installDir + "release", "");
    ASSERT_TRUE(waitForExit(terminal, 10000));
    EXPECT_EQ(exitCode(terminal), 0);
    EXPECT_TRUE(fileExists(sandbox.installDir + "finished"));
}

// A program that cannot be started is not an error of the launcher: status 0 at once.
TEST(LaunchModes, EndWithStatusZeroWhenTheProgramIsMissing)
{
    struct Case {
        const char* mode;
        bool pathValue;
    };
    for (const Case& c : {Case{"/s", true}, Case{"/s", false}, Case{"/c", true}, Case{"/c", false}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.pathValue ? " with" : " without") + " a Path value");
        SaverSandbox sandbox;
        if (!c.pathValue)
            removeInstallPath(sandbox);
        ChildProcess launcher;
        ASSERT_TRUE(startSylvara(launcher, sandbox, unusedDisplay(), {c.mode}));
        ASSERT_TRUE(waitForExit(launcher, 10000));
        EXPECT_EQ(exitCode(launcher), 0) << standardError(launcher);
    }
}

} // namespace
