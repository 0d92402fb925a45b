// The saver ends on SIGTERM, SIGINT and SIGHUP at any point of its life, and a full-screen start
// does not wait forever for input another program holds: the real Sylvara on a virtual screen
// of its own, a real program holding the grab (sylvara_grab_holder), and packs with as many
// entries as a pack may hold to make the start long.
#include "resources/byte_cursor.h"
#include "resources/byte_writer.h"
#include "resources/limits.h"
#include "support/e2e_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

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

// A pack filled up to the most entries a pack may hold (65536), each with a long name and as
// much data as the 64 MiB a pack may have allows: every entry the scene needs is there, and
// opening the pack reads and indexes all of them.
void writeLongPack(const SaverSandbox& sandbox, const std::string& name)
{
    copyBuiltPacks(sandbox);
    std::string path = sandbox.installDir + name;
    std::vector<unsigned char> bytes = readFileBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    uint32_t count = littleU32(bytes.data());
    ASSERT_LT(count, static_cast<uint32_t>(kLargestPackEntryCount));
    uint32_t extra = static_cast<uint32_t>(kLargestPackEntryCount) - count;
    ASSERT_LT(bytes.size(), kLargestPackFile);
    const size_t nameLength = 127;
    size_t perEntry = (kLargestPackFile - bytes.size()) / extra;
    ASSERT_GT(perEntry, 1 + nameLength + 4);
    size_t dataSize = perEntry - (1 + nameLength + 4);
    std::vector<unsigned char> data(dataSize, 0x5a);
    for (uint32_t i = 0; i < extra; ++i) {
        char entryName[nameLength + 1];
        std::snprintf(entryName, sizeof entryName, "%0127u", i);
        putU8(bytes, static_cast<uint8_t>(nameLength));
        putBytes(bytes, entryName, nameLength);
        putU32(bytes, static_cast<uint32_t>(dataSize));
        putBytes(bytes, data.data(), data.size());
    }
    storeU32(bytes.data(), count + extra);
    ASSERT_LE(bytes.size(), kLargestPackFile);
    writeFileBytes(path, bytes);
}

// Whether the process holds a file whose path ends in "/" + name open.
bool holdsFileOpen(pid_t pid, const std::string& name)
{
    std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 256; ++fd) {
        char target[4096];
        ssize_t length = readlink((folder + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        std::string path(target, static_cast<size_t>(length));
        if (path.size() > name.size() &&
            path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
            return true;
    }
    return false;
}

// The long pack, and the sign that the saver is opening it: main.pak is opened before the
// display (its background is decoded while the display opens), so the sign is the file open in
// the process; debug.pak is opened with the scene, once the window is up.
struct LongPack {
    const char* name;
    bool openedBeforeTheWindow;
};
const LongPack kLongPacks[] = {{"main.pak", true}, {"debug.pak", false}};

} // namespace

// A signal while a pack is opened (before the display opens for main.pak, after the window is
// up for the scene's other packs) ends the saver at once with status 0. The saver is stopped
// (SIGSTOP) the moment the sign shows, so that the signal comes while it is still starting; the
// frame report (SYLVARA_REPORT_FRAMES) shows that it ended there: the frame loop, which would
// print "drew N frames", was never reached. A machine so fast that the start is over before the
// sign is seen is tried again a few times; a test that never catches the start fails.
TEST(Signals, EndTheStartWhileAPackIsOpened)
{
    for (const LongPack& pack : kLongPacks) {
        SCOPED_TRACE(pack.name);
        SaverSandbox sandbox;
        writeLongPack(sandbox, pack.name);
        for (const Signal& signal : kSignals) {
            SCOPED_TRACE(signal.name);
            bool caughtTheStart = false;
            for (int attempt = 0; attempt < 5 && !caughtTheStart; ++attempt) {
                VirtualScreen screen(640, 480);
                ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
                ChildProcess saver;
                ASSERT_TRUE(
                    startSylvara(saver, sandbox, screen.display, {}, {{"SYLVARA_REPORT_FRAMES", "1"}}));
                unsigned long window = 0;
                if (pack.openedBeforeTheWindow) {
                    bool opened = false;
                    for (int polls = 0; polls < 200000 && !opened && isRunning(saver); ++polls) {
                        opened = holdsFileOpen(saver.pid, pack.name);
                        if (!opened)
                            usleep(100);
                    }
                    ASSERT_TRUE(opened) << endOf(saver);
                } else {
                    window = waitForFullScreenWindow(screen, saver, 20000);
                    ASSERT_NE(window, 0u) << endOf(saver);
                }
                ASSERT_EQ(kill(saver.pid, SIGSTOP), 0);
                ASSERT_EQ(kill(saver.pid, signal.number), 0);
                ASSERT_EQ(kill(saver.pid, SIGCONT), 0);
                ASSERT_TRUE(waitForExit(saver, 5000)) << signal.name << " did not end the starting saver";
                EXPECT_EQ(exitCode(saver), 0) << endOf(saver);
                if (window != 0) {
                    EXPECT_FALSE(windowExists(screen, window)) << "the full-screen window was left behind";
                }
                caughtTheStart = standardError(saver).find("drew") == std::string::npos;
            }
            EXPECT_TRUE(caughtTheStart) << "in five tries the start was over before the sign was seen";
        }
    }
}
