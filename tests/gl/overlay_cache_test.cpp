// The overlay drawn from its pictures against the overlay drawn as its layers. The same frames are
// drawn twice, at the same scene times and local times and from the same random seed: once as
// the saver draws them (appState.overlayCache set by buildScene) and once with the overlay drawn
// as its layered quads (appState.overlayCache null). Real packs (translucent, antialiased
// pictures, the calendar's Fire), four samples a pixel, leaves falling behind the overlay.
#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/content_fixture.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
    bool kill = false;       // Escape before the frame
    bool seeThrough = false; // the leaves are drawn as transparent parts in this frame
};

struct Frame {
    std::vector<unsigned char> pixels; // the viewport, RGBA, bottom row first
    int width = 0, height = 0;
    uint32_t captures = 0;     // pictures taken up to this frame (the cached run)
    uint32_t bakes = 0;        // times the pictures were blended into the background's copy
    bool inBackground = false; // the frame's background showed the pictures
    size_t sceneTouched = 0;   // places where the scene drew inside them
    uint32_t partsLeftOut = 0; // parts not drawn for lying outside the view, up to this frame
};

enum class Way {
    Layers,            // no cache: the overlay's layered quads
    Pictures,          // as the saver draws it
    PicturesOverScene, // pictures, never blended into the background's copy
    EveryPart,         // as the saver draws it, with the parts outside the view drawn too
};

// The leaves' material with the transparent flag set; the leaves are given it for one frame.
struct SeeThroughLeaves {
    std::vector<std::pair<MeshPart*, const unsigned char*>> changed;
    std::vector<std::vector<unsigned char>> materials;
    void apply(SceneNode& node)
    {
        for (MeshPart* part : node.meshParts) {
            if (!part->material)
                continue;
            materials.emplace_back(part->material, part->material + 60);
            materials.back()[1] = 1;
            changed.emplace_back(part, part->material);
        }
        for (SceneNode* child : node.children)
            apply(*child);
        for (size_t i = 0; i < changed.size(); ++i)
            changed[i].first->material = materials[i].data();
    }
    void restore()
    {
        for (auto& [part, material] : changed)
            part->material = material;
        changed.clear();
        materials.clear();
    }
};

std::vector<Frame> drawSteps(const Settings& chosen, Way way, int width, int height,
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
        if (way == Way::Layers)
            appState.overlayCache = nullptr;
        assembly.overlayCache.blendIntoBackground = way == Way::Pictures || way == Way::EveryPart;
        sceneState.skipPartsOutsideView = way != Way::EveryPart;
        const uint32_t leftOutBefore = sceneState.partsLeftOut;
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
            SeeThroughLeaves seeThrough;
            if (step.seeThrough)
                seeThrough.apply(*appState.sceneRoot->children.at(1));
            renderFrameAt(step.ticks);
            seeThrough.restore();
            Frame frame;
            frame.width = window.display.width;
            frame.height = window.display.height;
            frame.pixels = readWindow(frame.width, frame.height);
            frame.captures = assembly.overlayCache.captures;
            frame.bakes = assembly.overlayCache.bakes;
            frame.inBackground = assembly.overlayCache.inBackground;
            frame.sceneTouched = assembly.overlayCache.sceneTouched.size();
            frame.partsLeftOut = sceneState.partsLeftOut - leftOutBefore;
            frames.push_back(frame);
        }
        deleteTree(appState.sceneRoot);
        deleteTree(appState.overlayRoot);
        releaseOverlayCache(assembly.overlayCache);
        sceneState.skipPartsOutsideView = true;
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
    std::vector<Frame> layered = drawSteps(settings, Way::Layers, width, height, steps);
    std::vector<Frame> pictured = drawSteps(settings, Way::Pictures, width, height, steps);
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

// Frames from 16 ms to last, one every `every` ms, at noon of one day: leaves falling, the clock
// ticking.
std::vector<Step> fallingLeaves(uint32_t last, uint32_t every)
{
    std::vector<Step> steps;
    for (uint32_t ticks = 16; ticks <= last; ticks += every)
        steps.push_back({"leaves falling", ticks, 1, 12, 0, static_cast<int>(ticks / 1000)});
    return steps;
}

// A digital clock with the colon blinking (its picture before shown again) and the minute, hour
// and day turning over, the read-out putting up a new rate, a window that turns narrow, and the
// scene taken down.
std::vector<Step> digitalSteps(int width, int height)
{
    return {
        {"first frame: the faces are built", 16, 1, 23, 58, 58},
        {"nothing changed", 40, 1, 23, 58, 58},
        {"the colon shows", 1016, 1, 23, 58, 59},
        {"the minute turns over", 2016, 1, 23, 59, 0},
        {"the colon shows in the new minute", 3016, 1, 23, 59, 1},
        {"the colon hides: the picture before", 4016, 1, 23, 59, 2},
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
// takes no picture, the colon's blink takes one of the clock alone, the colon hiding again
// brings back the picture before it, a new day takes one of the calendar and of the clock (its
// hour and minute change too). The first frame is drawn as layers and the pictures are taken in
// the second.
TEST(OverlayCache, PicturesAnOverlayAgainOnlyWhenItChanged)
{
    const int width = 480, height = 300;
    const std::vector<Step> steps = {
        {"first frame", 16, 1, 23, 59, 56},
        {"the read-out's first rate", 40, 1, 23, 59, 56},
        {"nothing changed", 60, 1, 23, 59, 56},
        {"nothing changed, later", 900, 1, 23, 59, 56},
        {"the colon shows", 1016, 1, 23, 59, 57},
        {"the colon hides", 2016, 1, 23, 59, 58},
        {"the colon shows again", 2516, 1, 23, 59, 59},
        {"the day turns over", 2916, 2, 0, 0, 0},
    };
    std::vector<Frame> frames = drawSteps(everyOverlaySettings(), Way::Pictures, width, height, steps);
    ASSERT_EQ(frames.size(), steps.size());
    const uint32_t expected[] = {0, 3, 3, 3, 4, 4, 4, 6}; // calendar, clock, read-out; then the clock
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(frames[i].captures, expected[i]) << steps[i].what;
}

// The pictures blended once into the background's copy show exactly what they show blended over
// the frame: where only the background lies under them, and where leaves fall through them (the
// leaves' samples alone are blended again). A frame whose leaves are transparent (they write no
// depth) puts the plain background back under the pictures and blends them whole. The copy is
// blended again only when a picture changed.
TEST(OverlayCache, PicturesInTheBackgroundShowWhatPicturesOverTheSceneShow)
{
    const int width = 480, height = 300;
    std::vector<Step> steps = fallingLeaves(24016, 400);
    steps.push_back({"transparent leaves", 24200, 1, 12, 0, 24, 0, 0, false, true});
    steps.push_back({"opaque again", 24300, 1, 12, 0, 24});
    std::vector<Frame> over = drawSteps(everyOverlaySettings(), Way::PicturesOverScene, width, height, steps);
    std::vector<Frame> in = drawSteps(everyOverlaySettings(), Way::Pictures, width, height, steps);
    ASSERT_EQ(over.size(), steps.size());
    ASSERT_EQ(in.size(), steps.size());
    size_t touchedFrames = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::string(steps[i].what) + " at " + std::to_string(steps[i].ticks) + " ms");
        int largest = 0;
        size_t differing = 0;
        compareFrames(over[i], in[i], largest, differing);
        EXPECT_EQ(largest, 0) << differing << " pixels differ";
        EXPECT_FALSE(over[i].inBackground);
        touchedFrames += in[i].sceneTouched > 0;
    }
    // The first frames draw the layers and take the pictures and the copy; from then on the
    // pictures lie in the copy, except in the frame with transparent leaves.
    size_t first = 0;
    while (first < in.size() && !in[first].inBackground)
        ++first;
    EXPECT_LE(first, 3u);
    for (size_t i = first; i + 2 < steps.size(); ++i)
        EXPECT_TRUE(in[i].inBackground) << steps[i].ticks << " ms";
    EXPECT_FALSE(in[steps.size() - 2].inBackground);
    EXPECT_TRUE(in.back().inBackground);
    EXPECT_GT(touchedFrames, 10u) << "the leaves should fall through the overlays";
    // Blended again when a picture changed (the colon, the read-out), not in every frame.
    EXPECT_GE(in.back().bakes, 1u);
    EXPECT_LT(in.back().bakes, steps.size());
    EXPECT_EQ(over.back().bakes, 0u);
}

// Parts wholly outside the view (the spawner's model above the screen, leaves before they fall
// into sight and after they have left it) are not drawn: every frame is the same as with every
// part drawn, to the last bit.
TEST(OverlayCache, PartsOutsideTheViewAreLeftOutWithoutChangingThePicture)
{
    const int width = 480, height = 300;
    std::vector<Step> steps = fallingLeaves(44016, 1000);
    std::vector<Frame> every = drawSteps(everyOverlaySettings(), Way::EveryPart, width, height, steps);
    std::vector<Frame> saver = drawSteps(everyOverlaySettings(), Way::Pictures, width, height, steps);
    ASSERT_EQ(every.size(), steps.size());
    ASSERT_EQ(saver.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::to_string(steps[i].ticks) + " ms");
        int largest = 0;
        size_t differing = 0;
        compareFrames(every[i], saver[i], largest, differing);
        EXPECT_EQ(largest, 0) << differing << " pixels differ";
    }
    EXPECT_EQ(every.back().partsLeftOut, 0u);
    // The spawner's model in every frame, and leaves out of sight besides.
    EXPECT_GT(saver.back().partsLeftOut, steps.size());
}
