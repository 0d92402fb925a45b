// The swap counter (bench/swap_counter), loaded with LD_PRELOAD into the real programs the
// outside measure runs: the one-quad program and the saver, each on a virtual screen of its own.
// It must count every SDL_GL_SwapBuffers call in its window and pass each on, so that the
// program shows what it would without it.
#include "support/e2e_support.h"
#include "support/scene_fixture.h"
#include "support/swap_record.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The environment changes that load the counter with the window [from, to) seconds after its
// load. A sanitized build checks that its runtime is loaded first; the counter comes first.
EnvChanges counted(const std::string& recordPath, const std::string& from, const std::string& to)
{
    std::string preload = SYLVARA_SWAP_COUNTER;
    if (const char* already = std::getenv("LD_PRELOAD"); already && *already)
        preload += std::string(" ") + already;
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    return {{"LD_PRELOAD", preload},
            {"SYLVARA_SWAPS_FILE", recordPath},
            {"SYLVARA_SWAPS_FROM", from},
            {"SYLVARA_SWAPS_TO", to},
            {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"},
            {"XSCREENSAVER_WINDOW", std::nullopt}};
}

bool waitForRecord(ChildProcess& program, const std::string& path, SwapRecord& record, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs && isRunning(program); waited += 20) {
        if (readSwapRecord(path, record))
            return true;
        sleepMs(20);
    }
    return readSwapRecord(path, record);
}

bool ascendingWithin(const SwapRecord& record, double from, double to)
{
    for (size_t i = 0; i < record.stamps.size(); ++i)
        if (record.stamps[i] < from || record.stamps[i] >= to ||
            (i > 0 && record.stamps[i] < record.stamps[i - 1]))
            return false;
    return true;
}

// Why a program is gone, for failure messages.
std::string endOf(ChildProcess& program)
{
    if (isRunning(program))
        return "still running";
    return "exit code " + std::to_string(exitCode(program)) + ", standard error: " + standardError(program);
}

// A window that ends while the program runs: the record comes then, whole, and holds the swaps
// inside it only; the program shows its picture and goes on drawing, ends normally on SIGTERM,
// and the record stays as it was. A start slower than the window (a loaded machine) leaves it
// empty: the next try counts in a later, longer window.
TEST(SwapCounter, RecordsItsWindowWhileTheOneQuadProgramShowsItsPicture)
{
    VirtualScreen screen;
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    const struct {
        double from, to;
    } windows[] = {{0.5, 1.5}, {2.0, 4.0}, {6.0, 10.0}};
    for (const auto& window : windows) {
        ChildProcess quad;
        const std::string path = quad.outputs.file("swaps");
        EnvChanges changes = counted(path, std::to_string(window.from), std::to_string(window.to));
        changes.push_back({"DISPLAY", screen.display});
        ASSERT_TRUE(startChild(quad, SYLVARA_ONE_QUAD, {}, environmentWith(changes)));
        ASSERT_TRUE(waitForDrawnScreen(screen, quad, 0.8, 30000))
            << "the one-quad program's picture never showed: " << endOf(quad);
        SwapRecord record;
        ASSERT_TRUE(waitForRecord(quad, path, record, 60000)) << "no record: " << endOf(quad);
        EXPECT_TRUE(record.complete);
        EXPECT_DOUBLE_EQ(record.from, window.from);
        EXPECT_DOUBLE_EQ(record.to, window.to);
        EXPECT_TRUE(ascendingWithin(record, window.from, window.to));
        ASSERT_TRUE(isRunning(quad)) << "the record ended the program: " << endOf(quad);
        EXPECT_GT(drawnShare(takeScreenshot(screen)), 0.8);
        kill(quad.pid, SIGTERM);
        ASSERT_TRUE(waitForExit(quad, 10000));
        EXPECT_EQ(exitCode(quad), 0) << endOf(quad);
        SwapRecord after;
        ASSERT_TRUE(readSwapRecord(path, after));
        EXPECT_TRUE(after.complete) << "the record was written again at exit";
        EXPECT_EQ(after.stamps.size(), record.stamps.size());
        if (!record.stamps.empty())
            return;
    }
    FAIL() << "no swap counted in any window: the program never swapped in time";
}

// The saver itself, full screen, with the window open past its end: the record written at its
// exit holds every frame it reports having drawn (SYLVARA_REPORT_FRAMES), and its picture showed.
TEST(SwapCounter, CountsEveryFrameOfTheSaverAndPassesItOn)
{
    VirtualScreen screen;
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    writeFixturePacks(sandbox.installDir);
    ChildProcess saver;
    const std::string path = sandbox.root.file("swaps");
    EnvChanges changes = counted(path, "0", "600");
    changes.push_back({"SYLVARA_REPORT_FRAMES", "1"});
    ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, {}, changes));
    ASSERT_TRUE(waitForDrawnScreen(screen, saver, 0.5, 30000))
        << "the saver's picture never showed: " << endOf(saver);
    kill(saver.pid, SIGTERM);
    ASSERT_TRUE(waitForExit(saver, 15000));
    ASSERT_EQ(exitCode(saver), 0) << endOf(saver);
    SwapRecord record;
    ASSERT_TRUE(readSwapRecord(path, record)) << "no record at exit";
    EXPECT_FALSE(record.complete);
    EXPECT_TRUE(ascendingWithin(record, 0.0, 600.0));
    const std::string err = standardError(saver);
    unsigned frames = 0, milliseconds = 0;
    size_t at = err.find("Sylvara: drew ");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_EQ(std::sscanf(err.c_str() + at, "Sylvara: drew %u frames in %u ms", &frames, &milliseconds), 2);
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(record.stamps.size(), frames);
}

} // namespace
