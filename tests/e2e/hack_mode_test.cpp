// XScreenSaver hack mode: the saver draws into a window that the test owns, named by
// XSCREENSAVER_WINDOW or -window-id, follows it when it is resized, and ends cleanly on
// SIGTERM or when the window goes; and a fixed resolution on a bigger screen. ctest runs these
// tests twice: on the classic SDL 1.2, and with the loader pointed at sdl12-compat
// (SYLVARA_EXPECTED_SDL names the folder it must come from).
#include <gtest/gtest.h>

#include "resources/pack_file.h"
#include "scene/model_writer.h"
#include "support/e2e_support.h"
#include "support/png_writer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned long kMagenta = 0xFF00FF;

struct HostWindow {
    ::Display* connection = nullptr;
    Window window = 0;
    // On the display named (":N"), or the one the tests run under.
    HostWindow(int width, int height, const std::string& display = "")
    {
        connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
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
    void resize(int width, int height)
    {
        XResizeWindow(connection, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(connection, False);
    }
    // Share of the window's pixels that still show the host's own background.
    double magentaShare()
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(connection, window, &attributes);
        XImage* image =
            XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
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

// What the host window shows, sampled every second pixel each way: 0xRRGGBB per sample.
struct WindowPicture {
    int width = 0; // of the window, pixels
    int height = 0;
    std::vector<unsigned long> samples; // rows top first, (width / 2) x (height / 2)
};

WindowPicture grabWindow(HostWindow& host)
{
    WindowPicture picture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(host.connection, host.window, &attributes))
        return picture;
    XImage* image = XGetImage(host.connection, host.window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    for (int y = 0; y + 1 < attributes.height; y += 2)
        for (int x = 0; x + 1 < attributes.width; x += 2)
            picture.samples.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return picture;
}

bool near(unsigned long pixel, unsigned long colour, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

double share(const WindowPicture& picture, unsigned long colour, int tolerance)
{
    long count = 0;
    for (unsigned long pixel : picture.samples)
        count += near(pixel, colour, tolerance) ? 1 : 0;
    return picture.samples.empty() ? 1.0 : double(count) / double(picture.samples.size());
}

// Centre of the pixels of one colour, as fractions of the window's width and height; (-1, -1)
// when there are none.
std::pair<double, double> centreOf(const WindowPicture& picture, unsigned long colour)
{
    int columns = picture.width / 2;
    double sumX = 0.0, sumY = 0.0;
    long count = 0;
    for (size_t i = 0; i < picture.samples.size(); ++i) {
        if (!near(picture.samples[i], colour, 40))
            continue;
        sumX += double(i % size_t(columns)) * 2.0;
        sumY += double(i / size_t(columns)) * 2.0;
        ++count;
    }
    if (count == 0)
        return {-1.0, -1.0};
    return {sumX / double(count) / picture.width, sumY / double(count) / picture.height};
}

constexpr unsigned long kBackgroundBlue = 0x1E3CC8;
constexpr unsigned long kClockYellow = 0xDCDC1E;

void writeQuadPack(const std::string& path, const std::string& entry, double x0, double y0, double x1,
                   double y1, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<PackEntrySource> entries = {
        {"colour", solidPngRgba(8, 8, r, g, b)},
        {entry, encodeModel({makeQuadPart("colour", x0, y0, x1, y1, ModelMaterial())})},
    };
    std::string problem;
    ASSERT_TRUE(writePackFile(path, entries, &problem)) << problem;
}

// An installation whose picture is a plain blue background and whose only overlay is the
// 24-hour digital clock on a yellow backing, in the bottom-right corner. No leaves.
void writeBlueSceneWithYellowClock(SaverSandbox& sandbox, int resolutionIndex = 0)
{
    setInstallPath(sandbox, sandbox.installDir);
    std::vector<PackEntrySource> main = {{"colour", solidPngRgba(8, 8, 0x1E, 0x3C, 0xC8)}};
    for (const char* name : {"fon1", "fon2", "fon3"})
        main.push_back({name, encodeModel({makeQuadPart("colour", -100, -45, 100, 45, ModelMaterial())})});
    std::string problem;
    ASSERT_TRUE(writePackFile(sandbox.installDir + "main.pak", main, &problem)) << problem;
    ASSERT_TRUE(writePackFile(sandbox.installDir + "debug.pak", {}, &problem)) << problem;
    writeQuadPack(sandbox.installDir + "clock.pak", "podlozka", -9, -0.9, 9, 5.1, 0xDC, 0xDC, 0x1E);
    Settings settings = defaultSettings();
    settings.showCalendar = false;
    settings.showFrameRate = false;
    settings.showClock = true;
    settings.analogClock = false;
    settings.clock24h = true;
    settings.nearClock = true;
    settings.resolutionIndex = resolutionIndex;
    writeSettings(sandbox, settings);
}

// Whether the process ignores the signal (its SigIgn mask in /proc/PID/status).
static bool signalIgnored(pid_t pid, int signal)
{
    std::string status = readFileText("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("\nSigIgn:");
    if (at == std::string::npos)
        return false;
    unsigned long long mask = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return (mask >> (signal - 1)) & 1u;
}

// The milliseconds the saver's report at its end says it rested unseen; -1 without the line.
static long restedMilliseconds(const std::string& err)
{
    unsigned rested = 0;
    size_t at = err.find("Sylvara: rested ");
    if (at == std::string::npos || std::sscanf(err.c_str() + at, "Sylvara: rested %u ms", &rested) != 1)
        return -1;
    return static_cast<long>(rested);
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
            SKIP_OR_FAIL_WITHOUT("an X server (DISPLAY)");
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
    ASSERT_TRUE(isRunning(saver)) << "the saver ended by itself: " << standardError(saver);
    if (const char* expected = getenv("SYLVARA_EXPECTED_SDL")) {
        std::string maps = readFileText("/proc/" + std::to_string(saver.pid) + "/maps");
        EXPECT_NE(maps.find(std::string(expected) + "/libSDL-1.2.so"), std::string::npos)
            << "the saver did not load SDL from " << expected;
    }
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

TEST_F(HackMode, AWindowThatDoesNotExistEndsWithStatusOneAndSaysSo)
{
    ASSERT_TRUE(start({"-root"}, "0x7ffffff0"));
    EXPECT_EQ(exitWithin(10000), 1);
    EXPECT_EQ(standardError(saver), "Sylvara: there is no window 0x7ffffff0 to draw into\n");
}

// A window that takes no drawing (an InputOnly window) is refused in one line with status 1,
// whichever way it is named, instead of a saver that runs on and shows nothing.
TEST_F(HackMode, AnInputOnlyWindowEndsWithStatusOneAndSaysSo)
{
    ::Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    Window window = XCreateWindow(connection, DefaultRootWindow(connection), 0, 0, 200, 150, 0,
                                  CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    XMapWindow(connection, window);
    XSync(connection, False);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    const std::string expected = std::string("Sylvara: cannot draw into the window ") + id +
                                 ": an InputOnly window, which takes no drawing\n";
    struct Case {
        const char* how;
        std::vector<std::string> args;
        std::optional<std::string> hostWindow;
    };
    const Case cases[] = {
        {"XSCREENSAVER_WINDOW", {"-root"}, std::to_string(window)},
        {"-window-id", {"-window-id", id}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ChildProcess run;
        ASSERT_TRUE(
            startSylvara(run, sandbox, getenv("DISPLAY"), c.args, {{"XSCREENSAVER_WINDOW", c.hostWindow}}));
        ASSERT_TRUE(waitForExit(run, 15000));
        EXPECT_EQ(exitCode(run), 1);
        EXPECT_EQ(standardError(run), expected);
    }
    XCloseDisplay(connection);
}

// A host that resizes its window gets the picture at the new size: the new area drawn, and
// the clock in the new bottom-right corner instead of where the old corner was.
TEST_F(HackMode, FollowsTheHostWindowWhenItIsResized)
{
    writeBlueSceneWithYellowClock(sandbox);
    HostWindow host(400, 300);
    ASSERT_NE(host.window, 0u);
    ASSERT_TRUE(start({"-root"}, std::to_string(host.window)));
    ASSERT_TRUE(coveredWithin(host, 15000)) << standardError(saver);
    ASSERT_TRUE(isRunning(saver)) << standardError(saver);

    // From 4:3 to a wide 32:15: the right edge moves out much further than the window grows.
    host.resize(640, 300);
    WindowPicture picture;
    std::pair<double, double> clock;
    for (int waited = 0; waited < 15000; waited += 100) {
        sleepMs(100);
        picture = grabWindow(host);
        clock = centreOf(picture, kClockYellow);
        if (picture.width == 640 && share(picture, 0x000000, 8) < 0.01 &&
            share(picture, kMagenta, 8) < 0.01 && clock.first > 0.85 && clock.second > 0.6)
            break;
    }
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 300);
    EXPECT_LT(share(picture, 0x000000, 8), 0.01) << "a black band where the window grew";
    EXPECT_LT(share(picture, kMagenta, 8), 0.01) << "the new area was never drawn";
    EXPECT_GT(share(picture, kBackgroundBlue, 40), 0.8);
    EXPECT_GT(clock.first, 0.85) << "the clock is not at the new right edge";
    EXPECT_GT(clock.second, 0.6) << "the clock is not at the bottom";
    ASSERT_TRUE(isRunning(saver)) << standardError(saver);
    kill(saver.pid, SIGTERM);
    EXPECT_EQ(exitWithin(5000), 0);
}

// Bounds of the pixels near one colour in a screenshot: x0, y0 inclusive, x1, y1 exclusive.
struct Bounds {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Bounds& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

Bounds boundsOf(const Screenshot& shot, uint32_t colour)
{
    Bounds b{shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
            uint32_t pixel = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            if (!near(pixel, colour, 40))
                continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x + 1);
            b.y1 = std::max(b.y1, y + 1);
        }
    }
    return b;
}

// A mode smaller than the screen (1024x768 on 1280x800) is shown whole and centred, its
// overlay in its own corner. sdl12-compat, left to itself, scales such a mode into an offset
// square and clips its right side away.
TEST(FixedResolution, ShowsTheWholePictureCentredOnABiggerScreen)
{
    VirtualScreen screen(1280, 800);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    SaverSandbox sandbox;
    writeBlueSceneWithYellowClock(sandbox, 3);
    ChildProcess saver;
    ASSERT_TRUE(startSylvara(saver, sandbox, screen.display));
    ASSERT_TRUE(waitForDrawnScreen(screen, saver, 0.5, 20000)) << standardError(saver);
    // The clock's face moves inward from its corner as it is built, in the first frame, and
    // shows there from the second: the shots are taken until two in a row agree.
    Bounds picture, clock, clockBefore{-1, -1, -1, -1};
    for (int waited = 0; waited < 10000; waited += 200) {
        Screenshot shot = takeScreenshot(screen);
        picture = boundsOf(shot, kBackgroundBlue);
        clock = boundsOf(shot, kClockYellow);
        if (picture.x1 - picture.x0 == 1024 && picture.x0 == 128 && clock == clockBefore)
            break;
        clockBefore = clock;
        sleepMs(200);
    }
    EXPECT_EQ(picture.x1 - picture.x0, 1024) << "the picture is not its mode's width";
    EXPECT_EQ(picture.x0, (1280 - 1024) / 2) << "the picture is not centred";
    EXPECT_LE(picture.y1 - picture.y0, 768);
    EXPECT_GT(clock.x1, clock.x0) << "no clock";
    EXPECT_LT(clock.x1, picture.x1) << "the clock is cut at the picture's right edge";
    EXPECT_GT(clock.x0, picture.x0 + 1024 * 3 / 4) << "the clock is not in the picture's corner";
    ASSERT_TRUE(pressKey(screen, "Escape"));
    ASSERT_TRUE(waitForExit(saver, 10000));
    EXPECT_EQ(exitCode(saver), 0) << standardError(saver);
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
        EXPECT_EQ(standardError(run), "Sylvara: \"-window-id\" is not followed by a window id\n");
    }
}

TEST_F(HackMode, SighupEndsItCleanlyAndSigpipeDoesNot)
{
    HostWindow host(160, 120);
    ASSERT_NE(host.window, 0u);
    ASSERT_TRUE(start({"-root"}, std::to_string(host.window)));
    EXPECT_TRUE(coveredWithin(host, 15000));
    // An ignored signal is dropped when it is sent: once the kernel shows SIGPIPE ignored, the
    // one sent cannot reach the saver later. SIGHUP, sent after it, must end it normally.
    ASSERT_TRUE(signalIgnored(saver.pid, SIGPIPE)) << "SIGPIPE is not ignored: " << standardError(saver);
    ASSERT_EQ(kill(saver.pid, SIGPIPE), 0);
    ASSERT_EQ(kill(saver.pid, SIGHUP), 0);
    EXPECT_EQ(exitWithin(5000), 0) << (saver.exited && WIFSIGNALED(saver.waitStatus)
                                           ? "ended by signal " + std::to_string(WTERMSIG(saver.waitStatus))
                                           : standardError(saver));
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

// Nobody can see a host window that is unmapped, or wholly covered by another window: the saver
// draws nothing meanwhile and all but stops using the processor, and it draws again as soon as
// the window can be seen. Its report at the end says how long it rested.
TEST_F(HackMode, RestsWhileNobodyCanSeeTheHostWindowAndDrawsAgainAtOnce)
{
    struct Case {
        const char* name;
        bool cover; // another window over it, or the window unmapped
    };
    for (const Case& c : {Case{"unmapped", false}, Case{"wholly covered", true}}) {
        SCOPED_TRACE(c.name);
        HostWindow host(320, 200);
        ASSERT_NE(host.window, 0u);
        ChildProcess run;
        ASSERT_TRUE(startSylvara(run, sandbox, getenv("DISPLAY"), {"-root"},
                                 {{"XSCREENSAVER_WINDOW", std::to_string(host.window)},
                                  {"SYLVARA_REPORT_FRAMES", std::string("1")}}));
        ASSERT_TRUE(coveredWithin(host, 15000)) << standardError(run);

        Window cover = 0;
        if (c.cover) {
            XSetWindowAttributes attributes;
            attributes.override_redirect = True;
            attributes.background_pixel = 0x00FF00;
            cover = XCreateWindow(host.connection, DefaultRootWindow(host.connection), 0, 0, 320, 200, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel, &attributes);
            XMapRaised(host.connection, cover);
        } else {
            XUnmapWindow(host.connection, host.window);
        }
        XSync(host.connection, False);
        // A drawing saver uses a good share of a core: a whole second with at most 3 ticks
        // (30 ms) of processor time is a saver that waits.
        EXPECT_TRUE(quietWithin(run.pid, 3, 20000)) << "the saver goes on working unseen";
        sleepMs(1000);

        if (c.cover)
            XUnmapWindow(host.connection, cover);
        else
            XMapWindow(host.connection, host.window);
        XSync(host.connection, False);
        EXPECT_TRUE(coveredWithin(host, 15000)) << "the saver does not draw again";
        ASSERT_TRUE(isRunning(run)) << standardError(run);
        kill(run.pid, SIGTERM);
        ASSERT_TRUE(waitForExit(run, 5000));
        EXPECT_EQ(exitCode(run), 0) << standardError(run);
        std::string err = standardError(run);
        long rested = restedMilliseconds(err);
        ASSERT_GE(rested, 0) << err;
        EXPECT_GE(rested, 1000) << err;
        if (cover)
            XDestroyWindow(host.connection, cover);
    }
}

// Whether the condition holds within the time, looked at every 100 ms.
template <typename Condition> bool holdsWithin(int milliseconds, Condition condition)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (condition())
            return true;
        sleepMs(100);
    }
    return condition();
}

// Whether two pictures of the window are the same, sample for sample.
bool samePicture(const WindowPicture& a, const WindowPicture& b)
{
    return a.width == b.width && a.height == b.height && a.samples == b.samples;
}

// The display's DPMS power level, or -1 when it cannot be asked.
int powerLevel(HostWindow& host)
{
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(host.connection, &level, &enabled))
        return -1;
    return level;
}

// A powered-down display shows nothing: while "xset dpms force off" holds, the saver draws
// nothing and all but stops using the processor; once the display is on again it draws at once,
// and its report says how long it rested. Runs on an Xvfb that offers DPMS, which scripts/test
// builds (scripts/lib/xvfb-dpms); SYLVARA_XVFB_DPMS names another.
TEST_F(HackMode, RestsWhileTheDisplayIsPoweredDownAndDrawsAgainWhenItComesOn)
{
    const char* named = getenv("SYLVARA_XVFB_DPMS");
    std::string server = named && *named ? named : SYLVARA_XVFB_DPMS_BUILT;
    if (access(server.c_str(), X_OK) != 0)
        SKIP_OR_FAIL_WITHOUT("an Xvfb that offers DPMS (scripts/lib/xvfb-dpms, named by SYLVARA_XVFB_DPMS)");
    VirtualScreen screen(640, 400, 24, server);
    ASSERT_FALSE(screen.display.empty()) << server << " did not start";
    HostWindow host(320, 200, screen.display);
    ASSERT_NE(host.window, 0u);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(DPMSQueryExtension(host.connection, &eventBase, &errorBase)) << server << " has no DPMS";
    ChildProcess run;
    ASSERT_TRUE(startSylvara(
        run, sandbox, screen.display, {"-root"},
        {{"XSCREENSAVER_WINDOW", std::to_string(host.window)}, {"SYLVARA_REPORT_FRAMES", std::string("1")}}));
    ASSERT_TRUE(coveredWithin(host, 15000)) << standardError(run);
    EXPECT_TRUE(holdsWithin(5000, [&] {
        WindowPicture first = grabWindow(host);
        sleepMs(300);
        return !samePicture(first, grabWindow(host));
    })) << "the leaves do not move";

    EnvChanges onScreen = {{"DISPLAY", screen.display}};
    ProgramResult off = runProgram(findInPath("xset"), {"dpms", "force", "off"}, environmentWith(onScreen));
    ASSERT_EQ(off.status, 0) << off.err;
    ASSERT_EQ(powerLevel(host), DPMSModeOff);
    // A drawing saver uses a good share of a core: a whole second with at most 3 ticks (30 ms)
    // of processor time is a saver that waits.
    EXPECT_TRUE(quietWithin(run.pid, 3, 20000)) << "the saver goes on working with the display off";
    WindowPicture before = grabWindow(host);
    sleepMs(1000);
    EXPECT_TRUE(samePicture(before, grabWindow(host))) << "the saver drew with the display off";
    ASSERT_EQ(powerLevel(host), DPMSModeOff) << "something woke the display";

    ProgramResult on = runProgram(findInPath("xset"), {"dpms", "force", "on"}, environmentWith(onScreen));
    ASSERT_EQ(on.status, 0) << on.err;
    EXPECT_TRUE(holdsWithin(5000, [&] { return !samePicture(before, grabWindow(host)); }))
        << "the saver does not draw again";
    ASSERT_TRUE(isRunning(run)) << standardError(run);
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(waitForExit(run, 5000));
    EXPECT_EQ(exitCode(run), 0) << standardError(run);
    std::string err = standardError(run);
    long rested = restedMilliseconds(err);
    ASSERT_GE(rested, 0) << err;
    EXPECT_GE(rested, 1000) << err;
}

} // namespace
