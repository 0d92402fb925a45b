// The real Sylvara in its modes: the full-screen saver on a virtual screen of its own, driven by
// real X input; /s and /c starting stand-in programs from a temporary installation folder; and
// a display with no server behind it.
#include "support/e2e_support.h"
#include "support/scene_fixture.h"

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
    Clock::time_point shown; // when its window was first seen
};

// Why the saver is gone, for failure messages.
std::string endOf(ChildProcess& saver)
{
    if (isRunning(saver))
        return "still running";
    return "exit code " + std::to_string(exitCode(saver)) + ", standard error: " + standardError(saver);
}

// quadPacks: the plain quads of scene_fixture.h in place of the built packs, for a quicker start.
void startSaver(SaverRun& run, bool quadPacks = false)
{
    ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
    if (quadPacks)
        writeFixturePacks(run.sandbox.installDir);
    else
        copyBuiltPacks(run.sandbox);
    ASSERT_TRUE(
        startSylvara(run.saver, run.sandbox, run.screen.display, {}, {{"SYLVARA_REPORT_EVENTS", "1"}}));
    run.window = waitForFullScreenWindow(run.screen, run.saver, 20000);
    run.shown = Clock::now();
    ASSERT_NE(run.window, 0u) << "no full-screen window; standard error: " << standardError(run.saver);
}

// Whether any event before index `end` (all when -1) made the saver quit.
bool anyQuitBefore(const std::vector<ReportedEvent>& events, int end = -1)
{
    size_t stop = end < 0 ? events.size() : std::min(events.size(), static_cast<size_t>(end));
    return std::any_of(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(stop),
                       [](const ReportedEvent& e) { return e.quit; });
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
    ASSERT_TRUE(waitForExit(run.saver, 10000)) << "still running 10 s after Escape";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
    Screenshot after = takeScreenshot(run.screen);
    EXPECT_EQ(colourShare(after, wholeScreen(after), kScreenBackground), 1.0) << "the window stayed";
}

// With mouse quitting allowed, mouse motion the saver handles in its first 3000 ms leaves it
// running, and motion after that ends it. The first half needs a motion handled inside those
// 3000 ms, after the scene is built: the packs are plain quads, which build quickly, and a start
// still too slow (a loaded machine, a sanitized build) is tried again, a few times; the test
// fails when none was fast enough.
TEST(Saver, EndsOnMouseMotionOnlyAfterItsFirstThreeSeconds)
{
    constexpr int kTries = 4;
    std::string lateStarts;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        SaverRun run;
        writeSettings(run.sandbox, settingsWithMouseQuit(true));
        startSaver(run, true);
        if (HasFatalFailure())
            return;
        // Motion from before the first frame is dropped unreported: the first motion reported is
        // the first one the saver handled.
        int first = moveMouseUntilReported(run.screen, run.saver, 200, 150, 0, 30000);
        ASSERT_GE(first, 0) << "no mouse motion reported; " << endOf(run.saver);
        ReportedEvent early = reportedEvents(run.saver)[static_cast<size_t>(first)];
        if (early.ticks > 3000) {
            EXPECT_TRUE(early.quit) << "motion at " << early.ticks << " ms did not end the saver";
            lateStarts += " " + std::to_string(early.ticks);
            continue;
        }
        ASSERT_FALSE(early.quit) << "motion at " << early.ticks << " ms ended the saver";

        // Motion sent while waiting for the first report may be handled after it, and late.
        int late = moveMouseUntilReported(run.screen, run.saver, 900, 600, 3001, 20000,
                                          static_cast<size_t>(first) + 1);
        ASSERT_GE(late, 0) << "no mouse motion reported after 3000 ms; " << endOf(run.saver);
        std::vector<ReportedEvent> events = reportedEvents(run.saver);
        EXPECT_FALSE(anyQuitBefore(events, late)) << standardError(run.saver);
        EXPECT_TRUE(events[static_cast<size_t>(late)].quit)
            << "motion at " << events[static_cast<size_t>(late)].ticks << " ms did not end the saver";
        ASSERT_TRUE(waitForExit(run.saver, 5000)) << "late mouse motion did not end the saver";
        EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
        return;
    }
    FAIL() << "in " << kTries << " runs the saver never handled a mouse motion within its first 3000 ms "
           << "(first motions handled at" << lateStarts << " ms)";
}

// Keys other than Escape, mouse buttons and a window-close request leave the full-screen saver
// running, mouse quitting allowed or not. Escape, pressed after them, is the sign that the
// saver has handled them all: X delivers the events in the order they were made.
TEST(Saver, IgnoresOtherKeysButtonsAndCloseRequests)
{
    for (bool mouseQuit : {true, false}) {
        SCOPED_TRACE(mouseQuit ? "mouse quitting on" : "mouse quitting off");
        SaverRun run;
        writeSettings(run.sandbox, settingsWithMouseQuit(mouseQuit));
        startSaver(run);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 20000)) << endOf(run.saver);

        for (const char* key : {"space", "Return", "a", "F1"})
            ASSERT_TRUE(pressKey(run.screen, key));
        ASSERT_TRUE(clickMouse(run.screen, 1));
        ASSERT_TRUE(clickMouse(run.screen, 3));
        ASSERT_TRUE(requestWindowClose(run.screen, run.window));
        ASSERT_GE(waitForReportedEvent(run.saver, "close request", 20000), 0) << endOf(run.saver);
        EXPECT_TRUE(windowExists(run.screen, run.window)) << "the close request took the window away";
        ASSERT_TRUE(pressKey(run.screen, "Escape"));
        int escape = waitForReportedEvent(run.saver, "key press escape", 20000);
        ASSERT_GE(escape, 0) << endOf(run.saver);

        std::vector<ReportedEvent> events = reportedEvents(run.saver);
        for (const char* what :
             {"key press space", "key press return", "key press a", "key press f1", "button press 1",
              "button release 1", "button press 3", "button release 3"}) {
            bool seen = std::any_of(events.begin(), events.begin() + escape,
                                    [&](const ReportedEvent& e) { return e.what == what; });
            EXPECT_TRUE(seen) << "no \"" << what << "\" reported before Escape: " << standardError(run.saver);
        }
        EXPECT_FALSE(anyQuitBefore(events, escape))
            << "a key, a button or the close request ended the saver: " << standardError(run.saver);
        EXPECT_TRUE(events[static_cast<size_t>(escape)].quit);
        ASSERT_TRUE(waitForExit(run.saver, 5000)) << "still running 5 s after Escape";
        EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
    }
}

TEST(Saver, MouseMotionDoesNotEndItUnlessTheSettingsSaySo)
{
    SaverRun run;
    writeSettings(run.sandbox, settingsWithMouseQuit(false));
    startSaver(run);
    if (HasFatalFailure())
        return;

    // Motion in the first 3000 ms and after: the saver reports handling one past 3000 ms.
    int late = moveMouseUntilReported(run.screen, run.saver, 200, 150, 3001, 30000);
    ASSERT_GE(late, 0) << "no mouse motion reported after 3000 ms; " << endOf(run.saver);
    EXPECT_FALSE(anyQuitBefore(reportedEvents(run.saver)))
        << "mouse motion ended the saver against its settings: " << standardError(run.saver);
    ASSERT_TRUE(isRunning(run.saver)) << endOf(run.saver);

    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 5000)) << "still running 5 s after Escape";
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

    ASSERT_TRUE(
        startSylvara(run.saver, run.sandbox, run.screen.display, {}, {{"SYLVARA_REPORT_EVENTS", "1"}}));
    run.window = waitForFullScreenWindow(run.screen, run.saver, 20000);
    ASSERT_EQ(kill(run.saver.pid, SIGSTOP), 0);
    run.shown = Clock::now();
    ASSERT_NE(run.window, 0u) << endOf(run.saver);
    std::this_thread::sleep_until(run.shown + std::chrono::milliseconds(3500));
    ASSERT_EQ(kill(run.saver.pid, SIGCONT), 0);
    ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 20000)) << endOf(run.saver);
    // A key pressed now comes after the start-up's own motion: once the saver reports it, the
    // motion has been dealt with.
    ASSERT_TRUE(pressKey(run.screen, "space"));
    int key = waitForReportedEvent(run.saver, "key press space", 20000);
    ASSERT_GE(key, 0) << "the saver ended by itself: " << endOf(run.saver);
    std::vector<ReportedEvent> events = reportedEvents(run.saver);
    EXPECT_GT(events[static_cast<size_t>(key)].ticks, 3000u) << "the start was not slow enough to show it";
    EXPECT_FALSE(anyQuitBefore(events)) << "the saver ended by itself: " << standardError(run.saver);
    ASSERT_TRUE(isRunning(run.saver)) << "the saver ended by itself: " << endOf(run.saver);

    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 10000)) << "still running 10 s after Escape";
    EXPECT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
}

// The reports a benchmark reads the saver's work and its ending from: the frames up to the
// Escape apart from the frames that take the scene down after it, what each frame fills, and
// the steps of the ending in their order, on the events' clock.
TEST(Saver, ReportsItsFramesUpToTheQuitAndTheStepsOfItsEnding)
{
    SaverRun run;
    ASSERT_FALSE(run.screen.display.empty()) << "no virtual X server";
    writeFixturePacks(run.sandbox.installDir);
    ASSERT_TRUE(startSylvara(run.saver, run.sandbox, run.screen.display, {},
                             {{"SYLVARA_REPORT_EVENTS", "1"}, {"SYLVARA_REPORT_FRAMES", "1"}}));
    ASSERT_TRUE(waitForDrawnScreen(run.screen, run.saver, 0.5, 20000)) << endOf(run.saver);
    ASSERT_TRUE(pressKey(run.screen, "Escape"));
    ASSERT_TRUE(waitForExit(run.saver, 10000)) << "still running 10 s after Escape";
    ASSERT_EQ(exitCode(run.saver), 0) << standardError(run.saver);
    std::string errors = standardError(run.saver);

    int width = 0, height = 0, samples = -1;
    size_t drawing = errors.find("Sylvara: drawing ");
    ASSERT_NE(drawing, std::string::npos) << errors;
    ASSERT_EQ(std::sscanf(errors.c_str() + drawing, "Sylvara: drawing %d x %d pixels, %d samples a pixel",
                          &width, &height, &samples),
              3)
        << errors;
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
    EXPECT_GE(samples, 0);

    unsigned frames = 0, ms = 0, framesBefore = 0, msBefore = 0;
    size_t drew = errors.find("Sylvara: drew ");
    ASSERT_NE(drew, std::string::npos) << errors;
    ASSERT_EQ(std::sscanf(errors.c_str() + drew,
                          "Sylvara: drew %u frames in %u ms (%u frames in %u ms before the quit)", &frames,
                          &ms, &framesBefore, &msBefore),
              4)
        << errors;
    EXPECT_GE(framesBefore, 1u) << "a frame was on the screen before Escape";
    EXPECT_LT(framesBefore, frames) << "the scene is taken down in frames of its own after Escape";
    EXPECT_LE(msBefore, ms);

    int escape = waitForReportedEvent(run.saver, "key press escape", 0);
    ASSERT_GE(escape, 0) << errors;
    uint32_t previous = reportedEvents(run.saver)[static_cast<size_t>(escape)].ticks;
    size_t previousAt = errors.find("Sylvara: event key press escape");
    for (const char* step : {"frames ended", "display closed", "main returned"}) {
        std::string prefix = std::string("Sylvara: ") + step + " at ";
        size_t at = errors.find(prefix);
        ASSERT_NE(at, std::string::npos) << "no \"" << step << "\" reported: " << errors;
        EXPECT_GT(at, previousAt) << step << " reported out of order: " << errors;
        uint32_t ticks =
            static_cast<uint32_t>(std::strtoul(errors.c_str() + at + prefix.size(), nullptr, 10));
        EXPECT_GE(ticks, previous) << step << " before the step reported ahead of it: " << errors;
        previous = ticks;
        previousAt = at;
    }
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

    // Blocked in its wait for a child, the launcher cannot return before the saver has ended.
    EXPECT_TRUE(waitUntilWaitingForChild(launcher.pid, 10000)) << "the launcher did not wait for the saver";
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

    // Blocked in its wait for a child, the launcher cannot return before the settings program.
    pid_t launcher = processRunning(descendantsOf(terminal.pid), sylvaraExecutable());
    ASSERT_GT(launcher, 0) << "the launcher returned while the settings program runs";
    EXPECT_TRUE(waitUntilWaitingForChild(launcher, 10000))
        << "the launcher does not wait for the settings program";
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
