// The whole picture: the real saver on a virtual X server of its own, pointed at a temporary
// installation whose packs hold plain coloured quads (one colour per kind of part), with a
// settings file written here and the date and time set by libfaketime. Screenshots of the
// root window are judged by where each colour lies, region by region, never as whole images.
#include "resources/pack_file.h"
#include "scene/model_writer.h"
#include "shell/settings.h"
#include "support/e2e_support.h"
#include "support/overlay_settings.h"
#include "support/png_writer.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- the saver process and the screen ----------------------------------------------------------

Rgb pixelAt(const Screenshot& shot, int x, int y)
{
    const unsigned char* p = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
    return {p[0], p[1], p[2]};
}

struct Region {
    double left, top, right, bottom; // fractions of the screen, top-down
};
const Region kWholeScreen{0.0, 0.0, 1.0, 1.0};
const Region kUpperRight{0.5, 0.0, 1.0, 0.5};
const Region kLowerRight{0.5, 0.5, 1.0, 1.0};
const Region kUpperLeft{0.0, 0.0, 0.5, 0.25};

bool isNear(const Rgb& p, const Rgb& c, int tolerance = 25)
{
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
           std::abs(p.b - c.b) <= tolerance;
}

// Lit leaves come out at 90-100% of their picture's colour.
bool isLeaf(const Rgb& p)
{
    return p.r > 170 && p.g < 70 && p.b < 70;
}

struct Box {
    int count = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

template <typename Match> Box locate(const Screenshot& shot, const Region& region, Match match)
{
    Box box;
    int x0 = static_cast<int>(region.left * shot.width), x1 = static_cast<int>(region.right * shot.width);
    int y0 = static_cast<int>(region.top * shot.height), y1 = static_cast<int>(region.bottom * shot.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (match(pixelAt(shot, x, y))) {
                ++box.count;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
            }
    return box;
}

Box locate(const Screenshot& shot, const Region& region, Rgb colour)
{
    return locate(shot, region, [colour](const Rgb& p) { return isNear(p, colour); });
}

// With SYLVARA_E2E_SHOTS set to a folder, every screenshot judged is also written there (PPM).
void keepScreenshot(const Screenshot& shot, const std::string& name)
{
    const char* folder = std::getenv("SYLVARA_E2E_SHOTS");
    if (folder && shot.width > 0)
        writePpm(shot, std::string(folder) + "/" + name + ".ppm");
}

using Clock = std::chrono::steady_clock;

// The saver from a sandbox holding the fixture packs and the given settings.
struct Saver {
    const VirtualScreen& screen;
    SaverSandbox sandbox;
    ChildProcess process;
    Clock::time_point firstFrame;
    // startTime in libfaketime's form: "@..." starts the wall clock there and lets it run. It must
    // run: SDL 1.2 takes its ticks from the wall clock, so a frozen one would stop every animation.
    Saver(const VirtualScreen& screen, const Settings& settings, const char* startTime) : screen(screen)
    {
        writeFixturePacks(sandbox.installDir);
        writeSettings(sandbox, settings);
        // A sanitized build checks that its runtime is loaded first; libfaketime comes first.
        std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        startSylvara(process, sandbox, screen.display, {},
                     {{"LD_PRELOAD", fakeTimeLibrary()},
                      {"FAKETIME", startTime},
                      {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                      {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0"},
                      {"XSCREENSAVER_WINDOW", std::nullopt}});
    }
    // Escape first, so that it ends as a user would end it; still running after that, the
    // process is killed with its group.
    ~Saver()
    {
        if (isRunning(process) && pressKey(screen, "Escape"))
            waitForExit(process, 5000);
    }

    // Waits until the background covers most of the screen; false if that never happens.
    bool waitForFirstFrame()
    {
        Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline && isRunning(process)) {
            Screenshot shot = takeScreenshot(screen);
            if (shot.width > 0 &&
                locate(shot, kWholeScreen, kBackground).count > shot.width * shot.height / 3) {
                firstFrame = Clock::now();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    Screenshot shotAt(double seconds)
    {
        std::this_thread::sleep_until(firstFrame +
                                      std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        return takeScreenshot(screen);
    }
};

// Plain calendar and near digital 12-hour clock; no read-out, whose digits differ from run to run.
Settings baseSettings()
{
    Settings settings = everyOverlaySettings();
    settings.showFrameRate = false;
    return settings;
}

class SceneE2e : public ::testing::Test {
  protected:
    VirtualScreen screen;
    void SetUp() override
    {
        if (fakeTimeLibrary().empty())
            SKIP_OR_FAIL_WITHOUT("libfaketime (faketime)");
        if (screen.display.empty())
            SKIP_OR_FAIL_WITHOUT("a virtual X server (Xvfb)");
    }
};

} // namespace

TEST_F(SceneE2e, BackgroundFallingLeavesClockAndCalendar)
{
    Saver saver(screen, baseSettings(), "@2026-12-01 03:30:15");
    ASSERT_TRUE(saver.waitForFirstFrame());
    // The first leaves come into view within a couple of seconds of scene time; a slow machine
    // (a sanitized build beside other tests) may take longer in wall time, so the early picture is
    // the first one that shows leaves, and the later one two seconds after it.
    Screenshot early = saver.shotAt(1.5);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (locate(early, kWholeScreen, isLeaf).count <= 200 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        early = takeScreenshot(screen);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Screenshot later = takeScreenshot(screen);
    keepScreenshot(early, "scene-early");
    keepScreenshot(later, "scene-later");
    ASSERT_GT(early.width, 0);
    const int w = early.width, h = early.height;

    // The background fills the screen: no pixel is left at the clear colour.
    EXPECT_EQ(
        locate(early, kWholeScreen, [](const Rgb& p) { return p.r < 15 && p.g < 15 && p.b < 15; }).count, 0);
    EXPECT_GT(locate(early, kWholeScreen, kBackground).count, w * h / 3);

    // Leaves soon after the first frame, lower down two seconds later: the lowest leaf pixel, which
    // belongs to the oldest leaf, falls 12-14 units, far more than a turn of the leaf can lift it.
    Box leavesEarly = locate(early, kWholeScreen, isLeaf);
    Box leavesLater = locate(later, kWholeScreen, isLeaf);
    EXPECT_GT(leavesEarly.count, 200);
    EXPECT_GT(leavesLater.count, 200);
    EXPECT_GT(leavesLater.maxY, leavesEarly.maxY + 30);

    // The 12-hour digital clock in the bottom-right corner, showing "am" at 03:30.
    Box backing = locate(later, kWholeScreen, kBacking12);
    EXPECT_GT(backing.count, 2000);
    EXPECT_GT(backing.minX, w / 2);
    EXPECT_GT(backing.minY, h * 3 / 4);
    EXPECT_GT(backing.maxX, w * 85 / 100);
    EXPECT_GT(backing.maxY, h * 9 / 10);
    EXPECT_GT(locate(later, kLowerRight, kAm).count, 100);
    EXPECT_LT(locate(later, kWholeScreen, kPm).count, 20);
    EXPECT_GT(locate(later, kLowerRight, kWhite).count, 500); // the digits

    // The plain calendar page in the upper right, December, today marked.
    Box page = locate(later, kWholeScreen, kCalendarPlain);
    EXPECT_GT(page.count, 5000);
    EXPECT_GT(page.minX, w / 2);
    EXPECT_GT(page.maxX, w * 9 / 10);
    EXPECT_LT(page.maxY, h / 2);
    EXPECT_GT(locate(later, kUpperRight, kDecember).count, 100);
    EXPECT_GT(locate(later, kUpperRight, kHighlight).count, 50);

    // No read-out unless asked for.
    EXPECT_LT(locate(later, kUpperLeft, kLabel).count, 20);
}

TEST_F(SceneE2e, EachSettingChangesThePictureWhereItShould)
{
    struct Signature {
        std::map<std::string, int> counts;
    };
    auto measure = [](const Screenshot& shot) {
        Signature s;
        s.counts["calendar plain"] = locate(shot, kUpperRight, kCalendarPlain).count;
        s.counts["calendar russian"] = locate(shot, kUpperRight, kCalendarRussian).count;
        s.counts["december"] = locate(shot, kUpperRight, kDecember).count;
        s.counts["backing 12"] = locate(shot, kLowerRight, kBacking12).count;
        s.counts["backing 24"] = locate(shot, kLowerRight, kBacking24).count;
        s.counts["am"] = locate(shot, kLowerRight, kAm).count;
        s.counts["dial"] = locate(shot, kLowerRight, kDial).count;
        s.counts["hands"] = locate(shot, kLowerRight, kHand).count;
        s.counts["label"] = locate(shot, kUpperLeft, kLabel).count;
        s.counts["read-out digits"] = locate(shot, {0.0, 0.0, 0.1, 0.1}, kWhite).count;
        return s;
    };
    auto run = [&](const std::string& name, const Settings& settings, Box* backing) {
        Saver saver(screen, settings, "@2026-12-01 03:30:15");
        EXPECT_TRUE(saver.waitForFirstFrame());
        Screenshot shot = saver.shotAt(0.8);
        keepScreenshot(shot, name);
        if (backing)
            *backing = locate(shot, kWholeScreen, settings.clock24h ? kBacking24 : kBacking12);
        return measure(shot);
    };

    Box nearBacking, farBacking;
    Signature base = run("base", baseSettings(), &nearBacking);

    Settings analog = baseSettings();
    analog.analogClock = true;
    Settings twentyFour = baseSettings();
    twentyFour.clock24h = true;
    Settings far = baseSettings();
    far.nearClock = false;
    Settings russian = baseSettings();
    russian.russianCalendar = true;
    Settings frameRate = baseSettings();
    frameRate.showFrameRate = true;

    struct Case {
        const char* name;
        Settings settings;
        std::vector<std::string> appear; // absent from the base picture, present here
        std::vector<std::string> vanish; // present in the base picture, absent here
        std::vector<std::string> shrink; // present in both, much smaller here
    };
    const Case cases[] = {
        {"analog face", analog, {"dial", "hands"}, {"backing 12", "am"}, {}},
        {"24-hour reading", twentyFour, {"backing 24"}, {"backing 12", "am"}, {}},
        {"far clock", far, {}, {}, {"backing 12", "am"}},
        {"Russian calendar", russian, {"calendar russian"}, {"calendar plain"}, {}},
        {"frame-rate read-out", frameRate, {"label", "read-out digits"}, {}, {}},
    };
    std::string baseCounts = "base picture:";
    for (const auto& entry : base.counts)
        baseCounts += " " + entry.first + " " + std::to_string(entry.second) + ";";
    SCOPED_TRACE(baseCounts);
    for (const char* present : {"calendar plain", "december", "backing 12", "am"})
        EXPECT_GT(base.counts[present], 100) << present;
    for (const char* absent : {"calendar russian", "backing 24", "dial", "hands", "label", "read-out digits"})
        EXPECT_LT(base.counts[absent], 20) << absent;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signature seen = run(c.name, c.settings, c.settings.nearClock ? nullptr : &farBacking);
        for (const auto& entry : base.counts) {
            const std::string& key = entry.first;
            int before = entry.second, now = seen.counts[key];
            auto listed = [&key](const std::vector<std::string>& keys) {
                return std::find(keys.begin(), keys.end(), key) != keys.end();
            };
            if (listed(c.appear))
                EXPECT_GT(now, 50) << key;
            else if (listed(c.vanish))
                EXPECT_LT(now, 20) << key;
            else if (listed(c.shrink))
                EXPECT_LT(now, before * 4 / 10) << key;
            else // everywhere else the picture is as before
                EXPECT_NEAR(now, before, 20 + before / 20) << key;
        }
    }

    // The far clock is smaller but keeps to the bottom-right corner.
    EXPECT_GT(farBacking.count, 100);
    EXPECT_GT(farBacking.maxX, nearBacking.maxX * 9 / 10);
    EXPECT_GT(farBacking.maxY, nearBacking.maxY * 9 / 10);
    EXPECT_GT(farBacking.minX, nearBacking.minX);
}
