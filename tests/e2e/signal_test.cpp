// The saver ends on SIGTERM, SIGINT and SIGHUP at any point of its life, and a full-screen start
// does not wait forever for input another program holds: the real Sylvara on a virtual screen
// of its own, a real program holding the grab (sylvara_grab_holder), and a main.pak with
// millions of empty entries to make the start long.
#include "support/e2e_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Why the saver is gone, for failure messages.
std::string endOf(ChildProcess& saver)
{
    if (isRunning(saver))
        return "still running";
    return "exit code " + std::to_string(exitCode(saver)) + ", standard error: " + standardError(saver);
}

// Another program holding the pointer or the keyboard of the screen.
struct GrabHolder {
    ChildProcess process;
    bool hold(const VirtualScreen& screen, const std::string& device)
    {
        if (!startChild(process, SYLVARA_GRAB_HOLDER, {device},
                        environmentWith({{"DISPLAY", screen.display}})))
            return false;
        for (int waited = 0; waited < 10000; waited += 20) {
            if (standardOutput(process) == "held\n")
                return true;
            if (!isRunning(process))
                return false;
            sleepMs(20);
        }
        return false;
    }
};

struct Signal {
    int number;
    const char* name;
};
const Signal kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

} // namespace

// SDL 1.2 maps its full-screen window, then tries for the pointer again and again while another
// program holds it. A signal in that wait ends the saver at once, cleanly: status 0, nothing
// printed, its window gone.
TEST(Signals, EndTheFullScreenStartWaitingForAHeldPointer)
{
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        VirtualScreen screen;
        ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
        GrabHolder holder;
        ASSERT_TRUE(holder.hold(screen, "pointer")) << standardError(holder.process);
        SaverSandbox sandbox;
        useBuiltInstallation(sandbox);
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, screen.display));
        unsigned long window = waitForFullScreenWindow(screen, saver, 20000);
        ASSERT_NE(window, 0u) << endOf(saver);
        // The window is up and the pointer held elsewhere: the start is waiting for it.
        sleepMs(500);
        ASSERT_TRUE(isRunning(saver)) << endOf(saver);
        ASSERT_LT(drawnShare(takeScreenshot(screen)), 0.01) << "drew without the pointer";

        ASSERT_EQ(kill(saver.pid, signal.number), 0);
        ASSERT_TRUE(waitForExit(saver, 5000)) << signal.name << " did not end the waiting saver";
        EXPECT_EQ(exitCode(saver), 0) << endOf(saver);
        EXPECT_EQ(standardError(saver), "");
        EXPECT_FALSE(windowExists(screen, window)) << "the full-screen window was left behind";
    }
}

// Held for longer than the start waits (5 s): one line naming what could not be had, status 1,
// and nothing left on the screen.
TEST(Signals, AFullScreenStartGivesUpOnInputHeldElsewhere)
{
    for (const char* device : {"pointer", "keyboard"}) {
        SCOPED_TRACE(device);
        VirtualScreen screen;
        ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
        GrabHolder holder;
        ASSERT_TRUE(holder.hold(screen, device)) << standardError(holder.process);
        SaverSandbox sandbox;
        useBuiltInstallation(sandbox);
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, screen.display));
        unsigned long window = waitForFullScreenWindow(screen, saver, 20000);
        ASSERT_TRUE(waitForExit(saver, 60000)) << "still waiting for the " << device;
        EXPECT_EQ(exitCode(saver), 1) << endOf(saver);
        EXPECT_EQ(standardError(saver), std::string("Sylvara: cannot take the ") + device +
                                            " for the full screen: another program holds it (waited 5 s)\n");
        if (window != 0) {
            EXPECT_FALSE(windowExists(screen, window)) << "the full-screen window was left behind";
        }
        EXPECT_TRUE(isRunning(holder.process)) << "the holder's grab is its own business";
    }
}

namespace {

constexpr size_t kLargestPack = 64 * 1024 * 1024; // bytes a pack may have

// The built main.pak followed by entries with no name and no bytes (5 bytes each) up to the
// largest pack allowed: every entry the scene needs is there, and opening the pack walks
// millions of entry headers.
void writeLongMainPack(const SaverSandbox& sandbox)
{
    copyBuiltPacks(sandbox);
    std::string path = sandbox.installDir + "main.pak";
    std::vector<unsigned char> bytes = readFileBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    ASSERT_LT(bytes.size(), kLargestPack);
    uint32_t extra = static_cast<uint32_t>((kLargestPack - bytes.size()) / 5);
    uint32_t count = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    count += extra;
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(count >> (8 * i));
    bytes.resize(bytes.size() + static_cast<size_t>(extra) * 5, 0);
    writeFileBytes(path, bytes);
}

} // namespace

// Opening a long pack happens after the window is up and before the first frame; a signal then
// ends the saver at once with status 0. The frame report (SYLVARA_REPORT_FRAMES) shows that it
// ended there: the frame loop, which would print "drew N frames", was never reached.
TEST(Signals, EndTheStartWhileAPackIsOpened)
{
    for (const Signal& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        VirtualScreen screen(640, 480);
        ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
        SaverSandbox sandbox;
        writeLongMainPack(sandbox);
        ChildProcess saver;
        ASSERT_TRUE(startSylvara(saver, sandbox, screen.display, {}, {{"SYLVARA_REPORT_FRAMES", "1"}}));
        unsigned long window = waitForFullScreenWindow(screen, saver, 20000);
        ASSERT_NE(window, 0u) << endOf(saver);
        sleepMs(300);
        ASSERT_TRUE(isRunning(saver)) << endOf(saver);

        ASSERT_EQ(kill(saver.pid, signal.number), 0);
        ASSERT_TRUE(waitForExit(saver, 5000)) << signal.name << " did not end the saver opening its pack";
        EXPECT_EQ(exitCode(saver), 0) << endOf(saver);
        std::string errors = standardError(saver);
        EXPECT_EQ(errors.find("drew"), std::string::npos)
            << "the pack was open before the signal came, so this shows nothing of the start: " << errors;
        EXPECT_FALSE(windowExists(screen, window)) << "the full-screen window was left behind";
    }
}
