// XScreenSaver hack mode: the saver draws into a window that the test owns, named by
// XSCREENSAVER_WINDOW or -window-id, and ends cleanly on SIGTERM or when the window goes.
#include <gtest/gtest.h>

#include "support/test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

// Waits until the saver has covered the host window (it starts slower under sanitizers or load).
static bool coveredWithin(HostWindow& host, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (host.magentaShare() < 0.05)
            return true;
        usleep(100000);
    }
    return false;
}

struct Saver {
    pid_t pid = -1;
    Saver(const std::string& registryRoot, const std::string& configHome,
          const std::vector<std::string>& args, const std::string& hostEnvironment)
    {
        pid = fork();
        if (pid == 0) {
            setenv("SYLVARA_REGISTRY_ROOT", registryRoot.c_str(), 1);
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            if (hostEnvironment.empty())
                unsetenv("XSCREENSAVER_WINDOW");
            else
                setenv("XSCREENSAVER_WINDOW", hostEnvironment.c_str(), 1);
            std::string path = SYLVARA_INSTALL_TREE "/Sylvara";
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
    }
    // Exit status, or -1 when it is still running after the timeout.
    int waitExit(int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    ~Saver()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct HackMode : ::testing::Test {
    TempDir dir;
    std::string registry = dir.file("registry");
    std::string config = dir.file("config");
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        std::string key = registry + "/Software/Tavrix/Sylvara/Settings";
        makeFolders(key);
        makeFolders(config);
        writeFileText(key + "/Path", std::string(SYLVARA_INSTALL_TREE) + "/");
    }
};

TEST_F(HackMode, DrawsIntoTheHostWindowAndEndsOnSigterm)
{
    HostWindow host(320, 200);
    ASSERT_NE(host.window, 0u);
    Saver saver(registry, config, {"-root"}, std::to_string(host.window));
    EXPECT_TRUE(coveredWithin(host, 15000)) << "the scene does not cover the host window";
    ASSERT_EQ(saver.waitExit(0), -1) << "the saver ended by itself";
    kill(saver.pid, SIGTERM);
    EXPECT_EQ(saver.waitExit(5000), 0);
}

TEST_F(HackMode, TakesTheWindowIdInHexFromTheCommandLineAndEndsWhenItIsDestroyed)
{
    HostWindow host(240, 180);
    ASSERT_NE(host.window, 0u);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", host.window);
    Saver saver(registry, config, {"-window-id", id}, "");
    EXPECT_TRUE(coveredWithin(host, 15000));
    ASSERT_EQ(saver.waitExit(0), -1);
    XDestroyWindow(host.connection, host.window);
    XSync(host.connection, False);
    EXPECT_EQ(saver.waitExit(5000), 0);
}

TEST_F(HackMode, AWindowThatDoesNotExistEndsWithStatusOne)
{
    Saver saver(registry, config, {"-root"}, "0x7ffffff0");
    EXPECT_EQ(saver.waitExit(10000), 1);
}

} // namespace
