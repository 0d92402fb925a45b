// The saver's time against a wall clock that moves under it, and two copies started together:
// the real Sylvara in a window on a virtual screen, with libfaketime (LD_PRELOAD) setting the
// wall clock from a file the test rewrites while the saver runs (FAKETIME_NO_CACHE), and the
// monotonic clock left alone. The saver's own once-a-second report (SYLVARA_REPORT_FRAMES)
// tells the monotonic time, the scene's time, the leaves, the frame-rate read-out and the wall
// time the clock and calendar read. SYLVARA_TIME_TEST_HOLD (seconds, default 12) sets how long
// the saver runs after each jump; 60 or more also prints the figures 60 s after a jump.
#include "support/e2e_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// The environment that fakes the wall clock only: from the file, read anew at every call.
EnvChanges fakeWallClock(const std::string& timestampFile, const std::string& fixedTime = "")
{
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    EnvChanges changes = {
        {"LD_PRELOAD", fakeTimeLibrary()},
        {"DONT_FAKE_MONOTONIC", "1"},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
        {"SYLVARA_REPORT_FRAMES", "1"},
        // A sanitized build checks that its runtime is loaded first; libfaketime comes first.
        {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"},
        {"XSCREENSAVER_WINDOW", std::nullopt},
    };
    if (fixedTime.empty()) {
        changes.push_back({"FAKETIME_TIMESTAMP_FILE", timestampFile});
        changes.push_back({"FAKETIME_NO_CACHE", "1"});
    } else {
        changes.push_back({"FAKETIME", fixedTime});
    }
    return changes;
}

void writeText(const std::string& path, const std::string& text)
{
    writeFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

struct Report {
    unsigned at = 0;    // ms of the monotonic clock since the display opened
    unsigned scene = 0; // ms of the scene's time
    unsigned leaves = 0;
    int fps = -1;            // -1: no read-out yet
    long long wall = 0;      // the local wall time, in seconds of a calendar without time zones
    std::string firstLeaves; // the first six leaves' start cells, once made
};

std::vector<Report> readReports(const std::string& errors)
{
    std::vector<Report> reports;
    size_t at = 0;
    while ((at = errors.find("Sylvara: at ", at)) != std::string::npos) {
        size_t end = errors.find('\n', at);
        if (end == std::string::npos)
            break; // a line still being written
        std::string line = errors.substr(at, end - at);
        at = end;
        Report report;
        char fps[16] = {};
        std::tm local = {};
        if (std::sscanf(line.c_str(),
                        "Sylvara: at %u ms, scene %u ms, %u leaves, fps %15[^,], local %d-%d-%d %d:%d:%d",
                        &report.at, &report.scene, &report.leaves, fps, &local.tm_year, &local.tm_mon,
                        &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) != 10)
            continue;
        report.fps = fps[0] == '-' ? -1 : std::atoi(fps);
        local.tm_year -= 1900;
        local.tm_mon -= 1;
        report.wall = static_cast<long long>(timegm(&local));
        size_t cells = line.find(", first leaves y/z");
        if (cells != std::string::npos)
            report.firstLeaves = line.substr(cells);
        reports.push_back(report);
    }
    return reports;
}

// Waits until the saver has reported a monotonic time of at least `atLeast` ms; the reports.
std::vector<Report> reportsUntil(ChildProcess& saver, unsigned atLeast, int timeoutMs)
{
    for (int waited = 0;; waited += 100) {
        std::vector<Report> reports = readReports(standardError(saver));
        if ((!reports.empty() && reports.back().at >= atLeast) || waited >= timeoutMs || !isRunning(saver))
            return reports;
        sleepMs(100);
    }
}

// The first report at least `after` ms (monotonic) after `from`.
std::optional<Report> reportAfter(const std::vector<Report>& reports, unsigned from, unsigned after)
{
    for (const Report& report : reports)
        if (report.at >= from + after)
            return report;
    return std::nullopt;
}

int holdSeconds()
{
    const char* hold = std::getenv("SYLVARA_TIME_TEST_HOLD");
    int seconds = hold ? std::atoi(hold) : 0;
    return seconds >= 12 ? seconds : 12;
}

} // namespace

// The wall clock set back one hour, then forward one day, while the saver runs. The clock and
// the calendar follow the wall time; the scene goes on as if nothing happened: no leaves
// vanish, no cloud of leaves owed, the read-out keeps the real rate, and the closing report
// counts real milliseconds.
TEST(TimeBase, TheSceneIgnoresAMovingWallClock)
{
    ASSERT_FALSE(fakeTimeLibrary().empty()) << "libfaketime is missing (scripts/install-deps)";
    VirtualScreen screen(640, 480);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    useBuiltInstallation(sandbox);
    std::string timestamp = sandbox.root.file("faketime");
    writeText(timestamp, "+0\n");
    ChildProcess saver;
    ASSERT_TRUE(startSylvara(saver, sandbox, screen.display,
                             {"--window", "320x240", "--fps", "--max-fps", "30"}, fakeWallClock(timestamp)));
    const unsigned hold = static_cast<unsigned>(holdSeconds()) * 1000;

    struct Jump {
        const char* name;
        const char* offset; // libfaketime's offset from the real time, seconds
        long long by;       // seconds the wall clock moves
        unsigned at = 0;    // monotonic ms of the last report before the jump
    };
    Jump jumps[] = {{"-1 h", "-3600", -3600}, {"+1 day", "+82800", 86400}};
    unsigned until = 8000; // a read-out of a whole window first
    for (Jump& jump : jumps) {
        std::vector<Report> reports = reportsUntil(saver, until, 120000);
        ASSERT_FALSE(reports.empty()) << standardError(saver);
        ASSERT_GE(reports.back().at, until) << standardError(saver);
        jump.at = reports.back().at;
        writeText(timestamp, std::string(jump.offset) + "\n");
        until = jump.at + hold;
    }
    std::vector<Report> reports = reportsUntil(saver, until, 120000);
    ASSERT_TRUE(isRunning(saver)) << standardError(saver);
    ASSERT_EQ(kill(saver.pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(saver, 10000));
    EXPECT_EQ(exitCode(saver), 0);
    std::string errors = standardError(saver);
    reports = readReports(errors);
    ASSERT_GE(reports.size(), 10u) << errors;

    // The wall clock really moved, once for each jump, and the monotonic one did not.
    for (const Jump& jump : jumps) {
        int seen = 0;
        for (size_t i = 1; i < reports.size(); ++i) {
            long long wallStep = reports[i].wall - reports[i - 1].wall;
            long long realStep = (reports[i].at - reports[i - 1].at) / 1000;
            if (wallStep - realStep >= jump.by - 3 && wallStep - realStep <= jump.by + 3)
                ++seen;
        }
        EXPECT_EQ(seen, 1) << "the wall clock did not move by " << jump.name << ":\n" << errors;
    }
    for (size_t i = 1; i < reports.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        unsigned realStep = reports[i].at - reports[i - 1].at;
        unsigned sceneStep = reports[i].scene - reports[i - 1].scene;
        EXPECT_LT(realStep, 20000u) << errors;
        EXPECT_LE(sceneStep, realStep + 100) << "the scene ran ahead of real time\n" << errors;
        // One leaf per 500-599 ms of the scene, and about 64 at most: never a cloud.
        EXPECT_LE(reports[i].leaves, 2 + reports[i].scene / 500) << errors;
        EXPECT_LE(reports[i].leaves, 72u) << errors;
        // The scene keeps its leaves: none vanish at a jump.
        if (reports[i].scene < 30000) {
            EXPECT_GE(reports[i].leaves + 1, reports[i - 1].leaves) << errors;
        }
    }
    for (const Jump& jump : jumps) {
        for (unsigned after : {10000u, 60000u}) {
            if (after > hold)
                continue;
            std::optional<Report> later = reportAfter(reports, jump.at, after);
            ASSERT_TRUE(later) << errors;
            EXPECT_GE(later->fps, 1) << "the read-out after " << jump.name << " shows no rate\n" << errors;
            std::printf("figure: %u s after the wall clock moved %s: fps %d, %u leaves\n", after / 1000,
                        jump.name, later->fps, later->leaves);
        }
    }
    unsigned frames = 0, milliseconds = 0;
    size_t closing = errors.find("Sylvara: drew ");
    ASSERT_NE(closing, std::string::npos) << errors;
    ASSERT_EQ(
        std::sscanf(errors.c_str() + closing, "Sylvara: drew %u frames in %u ms", &frames, &milliseconds), 2);
    EXPECT_LE(milliseconds, reports.back().at + 5000) << "the closing report counts wall-clock time";
    EXPECT_GE(milliseconds, reports.back().at - reports.front().at);
}

// XScreenSaver starts one copy per monitor at the same moment. Both here read the very same
// wall time (libfaketime holds it still for both), so only the monotonic time, the process and
// the window can tell their random sequences apart: the first six leaves of each start on
// cells of their own.
TEST(TimeBase, TwoCopiesStartedTogetherDrawDifferentSkies)
{
    ASSERT_FALSE(fakeTimeLibrary().empty()) << "libfaketime is missing (scripts/install-deps)";
    VirtualScreen screen(640, 480);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    useBuiltInstallation(sandbox);
    EnvChanges still = fakeWallClock("", "2026-12-01 12:00:00");
    // Side by side, as on two monitors: without a window manager both windows would open at the
    // screen's corner, and the copy covered by the other rests (nobody sees it) before it makes
    // its first leaves.
    EnvChanges left = still, right = still;
    left.push_back({"SDL_VIDEO_WINDOW_POS", "0,0"});
    right.push_back({"SDL_VIDEO_WINDOW_POS", "320,200"});
    ChildProcess first, second;
    ASSERT_TRUE(
        startSylvara(first, sandbox, screen.display, {"--window", "200x150", "--max-fps", "30"}, left));
    ASSERT_TRUE(
        startSylvara(second, sandbox, screen.display, {"--window", "200x150", "--max-fps", "30"}, right));
    std::string leaves[2];
    ChildProcess* copies[2] = {&first, &second};
    for (int waited = 0; waited < 60000 && (leaves[0].empty() || leaves[1].empty()); waited += 200) {
        for (int i = 0; i < 2; ++i) {
            for (const Report& report : readReports(standardError(*copies[i])))
                if (leaves[i].empty() && !report.firstLeaves.empty())
                    leaves[i] = report.firstLeaves;
            ASSERT_TRUE(isRunning(*copies[i])) << standardError(*copies[i]);
        }
        sleepMs(200);
    }
    ASSERT_FALSE(leaves[0].empty()) << standardError(first);
    ASSERT_FALSE(leaves[1].empty()) << standardError(second);
    EXPECT_NE(leaves[0], leaves[1]) << "both copies drew the same leaves";
    for (ChildProcess* copy : copies) {
        kill(copy->pid, SIGTERM);
        EXPECT_TRUE(waitForExit(*copy, 10000));
        EXPECT_EQ(exitCode(*copy), 0);
    }
}
