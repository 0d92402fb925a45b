#include "content/calendar.h"
#include "content/clock.h"
#include "content/frame_rate.h"
#include "content/leaves.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/content_fixture.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace content_fixture;

namespace {

// A window of the given size with the fixture packs, and the settings and display handed to
// the scene assembly through appState, as runSaver does.
struct AssemblyScene : ContentPacks {
    GlTestWindow window;
    Settings settings;
    SceneAssembly assembly;
    AssemblyScene(const Settings& chosen, int width = 160, int height = 120)
        : window(width, height), settings(chosen)
    {
        appState.settings = &settings;
        appState.display = &window.display;
    }
    ~AssemblyScene()
    {
        deleteTree(appState.sceneRoot);
        deleteTree(appState.overlayRoot);
        appState.sceneRoot = nullptr;
        appState.overlayRoot = nullptr;
        appState.settings = nullptr;
        appState.display = nullptr;
    }
};

Settings withFlags(bool calendar, bool russian, bool clock, bool analog, bool clock24h, bool nearClock,
                   bool frameRate)
{
    Settings settings = defaultSettings();
    settings.showCalendar = calendar;
    settings.russianCalendar = russian;
    settings.showClock = clock;
    settings.analogClock = analog;
    settings.clock24h = clock24h;
    settings.nearClock = nearClock;
    settings.showFrameRate = frameRate;
    return settings;
}

const Animation& onlyAnimation(const SceneNode& node)
{
    EXPECT_EQ(node.animator.animations.size(), 1u);
    return node.animator.animations.at(0);
}

// The projection is kept by GL in single precision: positions agree to about 1e-7 of their size.
void expectTranslation(const SceneNode& node, double x, double y, double z)
{
    EXPECT_NEAR(node.transform.translation[0], x, 1e-4);
    EXPECT_NEAR(node.transform.translation[1], y, 1e-4);
    EXPECT_NEAR(node.transform.translation[2], z, 1e-4);
}

// What lighting was at stage 1 of the nodes carrying the probe, by probe number.
std::map<int, bool> litWhenDrawn;
void lightingProbe(int stage, int value)
{
    if (stage == 1)
        litWhenDrawn[value] = glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT1);
}

} // namespace

TEST(SceneAssembly, TheThreeDimensionalPictureIsTheSameForEverySetting)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        AssemblyScene scene(defaultSettings());
        std::srand(seed);
        const char* expectedBackground[3] = {"fon1", "fon2", "fon3"};
        int pick = std::rand() % 3;
        std::srand(seed);
        buildScene(scene.assembly);

        SceneNode& root = *appState.sceneRoot;
        EXPECT_FALSE(root.hasModel);
        EXPECT_TRUE(root.hooks.empty());
        EXPECT_TRUE(root.animator.animations.empty());
        expectTranslation(root, 0.0, 0.0, 0.0);
        ASSERT_EQ(root.children.size(), 2u);

        const SceneNode& background = *root.children[0];
        EXPECT_EQ(entryOf(background), expectedBackground[pick]); // the first draw of the run
        EXPECT_EQ(background.modelPacks, std::vector<std::string>{"main.pak"});
        expectTranslation(background, 0.0, 0.0, -100.0);
        EXPECT_TRUE(background.transform.scaled);
        for (double s : background.transform.scale)
            EXPECT_EQ(s, 2.15);
        EXPECT_EQ(background.transform.rotation[0], 0.0);
        EXPECT_EQ(background.transform.rotation[1], 180.0);
        EXPECT_EQ(background.transform.rotation[2], 180.0);

        const SceneNode& litGroup = *root.children[1];
        EXPECT_FALSE(litGroup.hasModel);
        ASSERT_EQ(litGroup.hooks.size(), 1u);
        EXPECT_EQ(litGroup.hooks[0].callback, &lightingOnHook);
        EXPECT_EQ(litGroup.hooks[0].value, 0);
        ASSERT_EQ(litGroup.children.size(), 1u);

        const SceneNode& spawner = *litGroup.children[0];
        EXPECT_EQ(entryOf(spawner), "ort");
        EXPECT_EQ(spawner.modelPacks, std::vector<std::string>{"debug.pak"});
        expectTranslation(spawner, 0.0, 70.0, 0.0);
        EXPECT_EQ(spawner.transform.rotation[0], 90.0);
        EXPECT_EQ(spawner.transform.rotation[1], 90.0);
        EXPECT_EQ(spawner.transform.rotation[2], 0.0);
        EXPECT_EQ(onlyAnimation(spawner).callback, &spawnLeaf);
        EXPECT_TRUE(onlyAnimation(spawner).endless);

        const std::vector<const char*> leaves = {"list11", "list12", "list13", "list21", "list22",
                                                 "list23", "list31", "list32", "list33"};
        ASSERT_EQ(contentState.leafNames.names.size(), leaves.size());
        for (size_t i = 0; i < leaves.size(); ++i)
            EXPECT_STREQ(contentState.leafNames.names[i], leaves[i]);
        ASSERT_EQ(scene.assembly.backgroundNames.names.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(scene.assembly.backgroundNames.names[i], expectedBackground[i]);
    }
}

TEST(SceneAssembly, TheSettingsChooseTheOverlay)
{
    struct Case {
        const char* name;
        Settings settings;
        std::vector<AnimationCallback> builders; // one per overlay child, in order
        std::vector<int32_t> axes;
    };
    const Case cases[] = {
        {"nothing", withFlags(false, false, false, false, false, true, false), {}, {}},
        {"defaults", defaultSettings(), {buildCalendar, buildDigitalClock}, {1, 0}},
        {"Russian calendar, 24-hour clock, frame rate",
         withFlags(true, true, true, false, true, true, true),
         {buildCalendar, buildDigitalClock, updateFrameRate},
         {0, 1, 0}},
        {"analog clock ignores the 24-hour flag",
         withFlags(false, false, true, true, true, false, false),
         {buildAnalogClock},
         {0}},
        {"frame rate only", withFlags(false, true, false, true, true, true, true), {updateFrameRate}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyScene scene(c.settings);
        buildScene(scene.assembly);
        SceneNode& overlay = *appState.overlayRoot;
        EXPECT_FALSE(overlay.hasModel);
        expectTranslation(overlay, 0.0, 0.0, 0.0);
        ASSERT_EQ(overlay.hooks.size(), 1u); // still there with no overlay children
        EXPECT_EQ(overlay.hooks[0].callback, &depthTestOffHook);
        ASSERT_EQ(overlay.children.size(), c.builders.size());
        for (size_t i = 0; i < c.builders.size(); ++i) {
            const SceneNode& node = *overlay.children[i];
            const Animation& animation = onlyAnimation(node);
            EXPECT_EQ(animation.callback, c.builders[i]) << i;
            EXPECT_EQ(animation.axis, c.axes[i]) << i;
            EXPECT_TRUE(animation.running);
            if (c.builders[i] == updateFrameRate) {
                EXPECT_TRUE(animation.endless);
                EXPECT_EQ(entryOf(node), "fps");
                EXPECT_EQ(node.modelPacks, std::vector<std::string>{"utils.pak"});
            } else { // builders run once
                EXPECT_FALSE(animation.endless);
                EXPECT_LT(animation.duration, 0.0);
                EXPECT_FALSE(node.hasModel);
            }
        }

        // The first frame builds the faces under their nodes (and the first read-out, whose
        // elapsed time is above zero from the first frame after start-up).
        setFakeTime(2026, 12, 1, 3, 30, 15);
        renderFrameAt(16);
        for (SceneNode* node : overlay.children)
            EXPECT_FALSE(node->children.empty());
    }
}

TEST(SceneAssembly, OverlayAnchorsKeepTheirCornersOnAnyAspectRatio)
{
    const double halfHeightPerDepth = std::tan(22.5 * M_PI / 180.0);
    struct Screen {
        int width, height;
    };
    for (Screen screen : {Screen{160, 120}, Screen{160, 100}}) {
        double aspect = double(screen.width) / double(screen.height);
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        auto right = [&](double depth) { return depth * halfHeightPerDepth * aspect; };
        auto top = [&](double depth) { return depth * halfHeightPerDepth; };

        for (bool nearClock : {true, false}) {
            Settings settings = everyOverlaySettings();
            settings.nearClock = nearClock;
            AssemblyScene scene(settings, screen.width, screen.height);
            buildScene(scene.assembly);
            const SceneNode& calendar = *appState.overlayRoot->children[0];
            const SceneNode& clock = *appState.overlayRoot->children[1];
            const SceneNode& frameRate = *appState.overlayRoot->children[2];
            // The calendar 240 units away, with x on the right edge at 211 and y on the top edge at 183.
            expectTranslation(calendar, right(211.0), top(183.0), -140.0);
            // The clock in the bottom-right corner at depth 70, or 170 when far.
            double depth = nearClock ? 70.0 : 170.0;
            expectTranslation(clock, right(depth), -top(depth), 100.0 - depth);
            EXPECT_NEAR(clock.transform.translation[0] / -clock.transform.translation[1], aspect, 1e-6);
            // The read-out 5 units in from the left edge and 2.5 below the top edge at depth 100.
            expectTranslation(frameRate, -right(100.0) + 5.0, top(100.0) - 2.5, 0.0);
        }
    }
}

TEST(SceneAssembly, SetsUpLightOneAndLeavesLightingOff)
{
    AssemblyScene scene(defaultSettings());
    buildScene(scene.assembly);
    struct Row {
        GLenum name;
        int count;
        GLfloat expected[4];
    };
    const Row rows[] = {
        {GL_AMBIENT, 4, {0.7f, 0.7f, 0.7f, 1.0f}},
        {GL_DIFFUSE, 4, {0.6f, 0.6f, 0.6f, 1.0f}},
        {GL_SPECULAR, 4, {1.0f, 1.0f, 1.0f, 1.0f}},
        {GL_CONSTANT_ATTENUATION, 1, {0.0f}},
        {GL_QUADRATIC_ATTENUATION, 1, {1e-6f}},
        {GL_POSITION, 4, {0.0f, 0.0f, 1.0f, 0.0f}}, // never set: from the viewer's side
    };
    for (const Row& row : rows) {
        GLfloat value[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        glGetLightfv(GL_LIGHT1, row.name, value);
        for (int i = 0; i < row.count; ++i)
            EXPECT_EQ(value[i], row.expected[i]) << "light parameter " << row.name << " [" << i << "]";
    }
    GLboolean localViewer = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_LOCAL_VIEWER, &localViewer);
    EXPECT_EQ(localViewer, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST(SceneAssembly, LightingOnHookSwitchesLightingAndLightOne)
{
    GlTestWindow window(32, 32);
    struct Case {
        int stage;
        bool on;
    };
    for (Case c : {Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}}) {
        lightingOnHook(c.stage, 0);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.on) << c.stage;
        EXPECT_EQ(glIsEnabled(GL_LIGHT1) == GL_TRUE, c.on) << c.stage;
    }
}

TEST(SceneAssembly, LightingIsOnExactlyWhileTheSpawnerAndTheLeavesAreDrawn)
{
    AssemblyScene scene(everyOverlaySettings());
    setFakeTime(2026, 12, 1, 3, 30, 15);
    buildScene(scene.assembly);
    SceneNode& background = *appState.sceneRoot->children[0];
    SceneNode& spawner = *appState.sceneRoot->children[1]->children[0];
    SceneNode& calendar = *appState.overlayRoot->children[0];
    SceneNode& clock = *appState.overlayRoot->children[1];
    SceneNode& frameRate = *appState.overlayRoot->children[2];
    addHook(background, lightingProbe, 1);
    addHook(spawner, lightingProbe, 2);
    addHook(frameRate, lightingProbe, 3);

    renderFrameAt(100); // builds the faces and the first leaf
    ASSERT_FALSE(spawner.children.empty());
    addHook(*spawner.children[0], lightingProbe, 4);
    addHook(*calendar.children[0], lightingProbe, 5);
    addHook(*clock.children[0], lightingProbe, 6);

    litWhenDrawn.clear();
    renderFrameAt(116);
    const std::map<int, bool> expected = {{1, false}, {2, true},  {3, false},
                                          {4, true},  {5, false}, {6, false}};
    EXPECT_EQ(litWhenDrawn, expected);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}
