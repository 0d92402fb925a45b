// The overlay drawn from its pictures against the overlay drawn as its layers. The same frames are
// drawn twice, at the same scene times and local times and from the same random seed: once as
// the saver draws them (appState.overlayCache set by buildScene) and once with the overlay drawn
// as its layered quads (appState.overlayCache null). Real packs (translucent, antialiased
// pictures, the calendar's Fire), four samples a pixel, leaves falling behind the overlay.
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/content_fixture.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace content_fixture;

namespace {

// Blending in 8 bits rounds at every layer; the picture rounds once over black and once over
// white, and once more when it is blended. A pixel of the two frames may differ by this much in
// any channel.
constexpr int kRoundingTolerance = 3;

struct Step {
    const char* what;
    uint32_t ticks; // scene time, ms
    int day, hour, minute, second;
    int viewWidth = 0; // above 0: the window is resized to this viewport before the frame
    int viewHeight = 0;
    bool kill = false; // Escape before the frame
};

struct Frame {
    std::vector<unsigned char> pixels; // the viewport, RGBA, bottom row first
    int width = 0, height = 0;
    uint32_t captures = 0; // pictures taken up to this frame (the cached run)
};

std::vector<Frame> drawSteps(const Settings& chosen, bool cached, int width, int height,
                             const std::vector<Step>& steps)
{
    std::vector<Frame> frames;
    GlTestWindow window(width, height, true);
    Settings settings = chosen;
    appState.settings = &settings;
    appState.display = &window.display;
    resetContentState();
    setBaseDirectory(sceneState.resourceManager, std::string(SYLVARA_INSTALL_TREE) + "/");
    std::srand(11);
    {
        SceneAssembly assembly;
        setFakeTime(2026, 12, steps.front().day, steps.front().hour, steps.front().minute,
                    steps.front().second);
        buildScene(assembly);
        if (!cached)
            appState.overlayCache = nullptr;
        for (const Step& step : steps) {
            setFakeTime(2026, 12, step.day, step.hour, step.minute, step.second);
            if (step.viewWidth > 0) {
                resizeDisplay(window.display, step.viewWidth, step.viewHeight);
                fitSceneToDisplay(assembly);
            }
            if (step.kill) {
                kill(*appState.sceneRoot);
                kill(*appState.overlayRoot);
            }
            renderFrameAt(step.ticks);
            Frame frame;
            frame.width = window.display.width;
            frame.height = window.display.height;
            frame.pixels = readWindow(frame.width, frame.height);
            frame.captures = assembly.overlayCache.captures;
            frames.push_back(frame);
        }
        deleteTree(appState.sceneRoot);
        deleteTree(appState.overlayRoot);
        releaseOverlayCache(assembly.overlayCache);
    }
    appState.sceneRoot = nullptr;
    appState.overlayRoot = nullptr;
    appState.backgroundCoversView = false;
    appState.settings = nullptr;
    appState.display = nullptr;
    setBaseDirectory(sceneState.resourceManager, "");
    return frames;
}

// The largest difference of any channel, and how many pixels differ at all.
void compareFrames(const Frame& a, const Frame& b, int& largest, size_t& differing)
{
    largest = 0;
    differing = 0;
    for (size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(a.pixels[i + c] - b.pixels[i + c]));
        largest = std::max(largest, most);
        differing += most > 0;
    }
}

void expectSameFrames(const Settings& settings, int width, int height, const std::vector<Step>& steps)
{
    std::vector<Frame> layered = drawSteps(settings, false, width, height, steps);
    std::vector<Frame> pictured = drawSteps(settings, true, width, height, steps);
    ASSERT_EQ(layered.size(), steps.size());
    ASSERT_EQ(pictured.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        ASSERT_EQ(pictured[i].width, layered[i].width);
        ASSERT_EQ(pictured[i].height, layered[i].height);
        int largest = 0;
        size_t differing = 0;
        compareFrames(layered[i], pictured[i], largest, differing);
        EXPECT_LE(largest, kRoundingTolerance) << differing << " pixels differ";
    }
}

// A digital clock with the colon blinking and the minute, hour and day turning over, the
// read-out putting up a new rate, a window that turns narrow, and the scene taken down.
std::vector<Step> digitalSteps(int width, int height)
{
    return {
        {"first frame: the faces are built", 16, 1, 23, 58, 58},
        {"nothing changed", 40, 1, 23, 58, 58},
        {"the colon shows", 1016, 1, 23, 58, 59},
        {"the minute turns over", 2016, 1, 23, 59, 0},
        {"a new rate is put up", 5300, 1, 23, 59, 3},
        {"the day turns over", 6000, 2, 0, 0, 0},
        {"the window turns narrow", 6100, 2, 0, 0, 0, width / 3, height},
        {"the window grows back", 6200, 2, 0, 0, 1, width, height},
        {"Escape", 6300, 2, 0, 0, 1, 0, 0, true},
        {"taken down", 6400, 2, 0, 0, 1},
        {"taken down further", 6500, 2, 0, 0, 1},
    };
}

} // namespace

TEST(OverlayCache, DrawsWhatTheLayersDraw)
{
    const int width = 480, height = 300;
    expectSameFrames(everyOverlaySettings(), width, height, digitalSteps(width, height));
}

TEST(OverlayCache, DrawsWhatTheLayersDrawWithTheAnalogClock)
{
    const int width = 480, height = 300;
    const std::vector<Step> steps = {
        {"first frame", 16, 1, 3, 30, 15},
        {"the second hand steps", 1016, 1, 3, 30, 16},
        {"the minute and hour hands step", 2016, 1, 3, 32, 0},
    };
    Settings settings = everyOverlaySettings(true);
    settings.russianCalendar = true;
    expectSameFrames(settings, width, height, steps);
}

TEST(OverlayCache, DrawsWhatTheLayersDrawOnANarrowScreen)
{
    const int width = 180, height = 320; // the overlay shrinks to fit
    const std::vector<Step> steps = {
        {"first frame", 16, 1, 12, 0, 0},
        {"the colon shows", 1016, 1, 12, 0, 1},
    };
    Settings settings = everyOverlaySettings();
    settings.clock24h = true;
    settings.nearClock = false;
    expectSameFrames(settings, width, height, steps);
}

// Each overlay is pictured again only when what it shows changed: a frame with nothing new
// takes no picture, the colon's blink takes one of the clock alone, a new day one of the
// calendar and of the clock (its hour and minute change too). The first frame is drawn as
// layers and the pictures are taken in the second.
TEST(OverlayCache, PicturesAnOverlayAgainOnlyWhenItChanged)
{
    const int width = 480, height = 300;
    const std::vector<Step> steps = {
        {"first frame", 16, 1, 23, 59, 58},       {"the read-out's first rate", 40, 1, 23, 59, 58},
        {"nothing changed", 60, 1, 23, 59, 58},   {"nothing changed, later", 900, 1, 23, 59, 58},
        {"the colon shows", 1016, 1, 23, 59, 59}, {"the day turns over", 2016, 2, 0, 0, 0},
    };
    std::vector<Frame> frames = drawSteps(everyOverlaySettings(), true, width, height, steps);
    ASSERT_EQ(frames.size(), steps.size());
    EXPECT_EQ(frames[0].captures, 0u);
    EXPECT_EQ(frames[1].captures, 3u); // calendar, clock, read-out
    EXPECT_EQ(frames[2].captures, frames[1].captures);
    EXPECT_EQ(frames[3].captures, frames[2].captures);
    EXPECT_EQ(frames[4].captures, frames[3].captures + 1);
    EXPECT_EQ(frames[5].captures, frames[4].captures + 2);
}
