// XScreenSaver hack mode: the saver draws into a window that the test owns, named by
// XSCREENSAVER_WINDOW or -window-id, and ends cleanly on SIGTERM or when the window goes.
#include <gtest/gtest.h>

#include "support/e2e_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kMagenta = 0xFF00FF;

struct HostWindow {
    ::Display* connection = nullptr;
    Window window = 0;
    HostWindow(int width, int height)
    {
        connection = XOpenDisplay(nullptr);
        if (!connection)
            return;
        window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, width, height, 0, 0,
                                     kMagenta);
        XMapWindow(connection, window);
        XSync(connection, False);
    }
    ~HostWindow()
    {
        if (connection)
            XCloseDisplay(connection);
    }
    // Share of the window's pixels that still show the host's own background.
    double magentaShare()
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(connection, window, &attributes);
        XImage* image = XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes,
                                  ZPixmap);
        if (!image)
            return 1.0;
        long magenta = 0, all = 0;
        for (int y = 0; y < attributes.height; y += 4)
            for (int x = 0; x < attributes.width; x += 4, ++all)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) == kMagenta)
                    ++magenta;
        XDestroyImage(image);
        return all ? double(magenta) / double(all) : 1.0;
    }
};

// Whether another client listens for the window's structure events (the saver's watch).
static bool watchedByAnother(HostWindow& host)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(host.connection, host.window, &attributes) &&
           (attributes.all_event_masks & StructureNotifyMask) != 0;
}

// Waits until the saver has covered the host window (it starts slower under sanitizers or load).
static bool coveredWithin(HostWindow& host, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (host.magentaShare() < 0.05)
            return true;
        sleepMs(100);
    }
    return false;
}

// The saver from the build's installation, on the display the tests run under, told of a
// host window through XSCREENSAVER_WINDOW (left unset when hostWindow is empty).
struct HackMode : ::testing::Test {
    SaverSandbox sandbox;
    ChildProcess saver;
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        useBuiltInstallation(sandbox);
    }
    bool start(const std::vector<std::string>& args, const std::optional<std::string>& hostWindow)
    {
        return startSylvara(saver, sandbox, getenv("DISPLAY"), args, {{"XSCREENSAVER_WINDOW", hostWindow}});
    }
    // Exit code once it has ended within the time; -1 while it runs on or after a signal.
    int exitWithin(int milliseconds) { return waitForExit(saver, milliseconds) ? exitCode(saver) : -1; }
};

TEST_F(HackMode, DrawsIntoTheHostWindowAndEndsOnSigterm)
{
    HostWindow host(320, 200);
    ASSERT_NE(host.window, 0u);
    ASSERT_TRUE(start({"-root"}, std::to_string(host.window)));
    EXPECT_TRUE(coveredWithin(host, 15000)) << "the scene does not cover the host window";
    ASSERT_TRUE(isRunning(saver)) << "the saver ended by itself";
    kill(saver.pid, SIGTERM);
    EXPECT_EQ(exitWithin(5000), 0);
}

TEST_F(HackMode, TakesTheWindowIdInHexFromTheCommandLineAndEndsWhenItIsDestroyed)
{
    HostWindow host(240, 180);
    ASSERT_NE(host.window, 0u);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host.window);
    ASSERT_TRUE(start({"-window-id", id}, std::nullopt));
    EXPECT_TRUE(coveredWithin(host, 15000));
    ASSERT_TRUE(isRunning(saver));
    XDestroyWindow(host.connection, host.window);
    XSync(host.connection, False);
    EXPECT_EQ(exitWithin(5000), 0);
}

TEST_F(HackMode, AWindowThatDoesNotExistEndsWithStatusOne)
{
    ASSERT_TRUE(start({"-root"}, "0x7ffffff0"));
    EXPECT_EQ(exitWithin(10000), 1);
}

TEST_F(HackMode, AWindowIdThatCannotBeOneEndsWithStatusOne)
{
    // Not the full-screen saver: the host asked for a window and named none.
    for (const char* id : {"99999999999", "0", "0x", "12ab", "-5"}) {
        SCOPED_TRACE(id);
        ChildProcess run;
        ASSERT_TRUE(startSylvara(run, sandbox, getenv("DISPLAY"), {"-window-id", id}, {}));
        ASSERT_TRUE(waitForExit(run, 10000)) << "the full-screen saver started";
        EXPECT_EQ(exitCode(run), 1);
    }
}

TEST_F(HackMode, SighupEndsItCleanlyAndSigpipeDoesNot)
{
    HostWindow host(160, 120);
    ASSERT_NE(host.window, 0u);
    ASSERT_TRUE(start({"-root"}, std::to_string(host.window)));
    EXPECT_TRUE(coveredWithin(host, 15000));
    kill(saver.pid, SIGPIPE);
    sleepMs(300);
    ASSERT_TRUE(isRunning(saver)) << "SIGPIPE ended the saver";
    kill(saver.pid, SIGHUP);
    EXPECT_EQ(exitWithin(5000), 0);
}

TEST_F(HackMode, AHostWindowThatGoesWhileTheSaverStartsEndsItWithStatusZero)
{
    // Once the saver has found the window (it watches it for its destruction), the host destroys
    // it at a random moment of the start: before SDL has its display, while GL is being set up,
    // or after the first frame. (A window gone before the saver looked is a window that does not
    // exist: status 1, as above.)
    std::srand(6);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HostWindow host(120, 90);
        ASSERT_NE(host.window, 0u);
        ChildProcess run;
        ASSERT_TRUE(startSylvara(run, sandbox, getenv("DISPLAY"), {"-root"},
                                 {{"XSCREENSAVER_WINDOW", std::to_string(host.window)}}));
        for (int waited = 0; waited < 10000 && !watchedByAnother(host); waited += 5)
            sleepMs(5);
        sleepMs(std::rand() % 400);
        XDestroyWindow(host.connection, host.window);
        XSync(host.connection, False);
        ASSERT_TRUE(waitForExit(run, 10000));
        EXPECT_EQ(exitCode(run), 0) << standardError(run);
        EXPECT_EQ(standardError(run).find("BadDrawable"), std::string::npos) << standardError(run);
    }
}

} // namespace
