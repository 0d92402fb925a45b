#include "content/calendar.h"
#include "content/clock.h"
#include "content/frame_rate.h"
#include "content/leaves.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/content_fixture.h"
#include "support/e2e_support.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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
        appState.backgroundCoversView = false;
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
    for (Screen screen : {Screen{160, 120}, Screen{160, 100}, Screen{160, 128}, Screen{256, 108}}) {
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
            // Inside the range of screens the scene was composed for, exactly as composed.
            const Display& display = *appState.display;
            EXPECT_EQ(calendar.transform.translation[0], -viewEdgeX(display, -211.0));
            EXPECT_EQ(calendar.transform.translation[1], viewEdgeY(display, 183.0));
            EXPECT_EQ(clock.transform.translation[0], -viewEdgeX(display, nearClock ? -70.0 : -170.0));
            EXPECT_EQ(clock.transform.translation[1], viewEdgeY(display, nearClock ? -70.0 : -170.0));
            EXPECT_EQ(frameRate.transform.translation[0], viewEdgeX(display, -100.0) + 5.0);
            EXPECT_EQ(frameRate.transform.translation[1], -2.5 - viewEdgeY(display, -100.0));
            for (const SceneNode* node : {&calendar, &clock, &frameRate}) {
                EXPECT_EQ(node->transform.scale[0], 1.0);
                EXPECT_EQ(node->hooks.size(), 0u);
            }
            const SceneNode& background = *appState.sceneRoot->children[0];
            EXPECT_EQ(background.transform.scale[0], 2.15);
            EXPECT_EQ(onlyAnimation(*appState.sceneRoot->children[1]->children[0]).axis, 0);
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

namespace {

// Rewrites the content packs in dir with the faces' frames as plain quads of their drawn size
// (the calendar page, the clock's dial and panels, the read-out's label) and the backgrounds as
// the picture's 184 x 80 quad, so that what the screen shows has the extent of the real faces.
void writeSizedPacks(const TempDir& dir)
{
    const std::map<std::string, std::vector<double>> sized = {
        {"fon1", {-92.0, -40.0, 92.0, 40.0}},    {"fon2", {-92.0, -40.0, 92.0, 40.0}},
        {"fon3", {-92.0, -40.0, 92.0, 40.0}},    {"fon", {-30.5, -33.5, 30.5, 33.5}},
        {"fon_rus", {-30.5, -33.5, 30.5, 33.5}}, {"ciferblat", {-8.3, -8.3, 8.3, 8.3}},
        {"podlozka", {-9.0, -0.7, 9.0, 6.5}},    {"podlozka_am", {-9.0, -0.7, 14.0, 6.5}},
        {"fps", {-4.1, -1.0, -0.9, 1.0}},
    };
    for (const auto& pack : sceneEntries()) {
        std::vector<PackEntrySource> entries;
        for (const std::string& name : pack.second) {
            auto found = sized.find(name);
            if (found == sized.end()) {
                entries.push_back({name, markerModel(name)});
                continue;
            }
            const std::vector<double>& b = found->second;
            entries.push_back(
                {name, encodeModel({makeQuadPart("@" + name, b[0], b[1], b[2], b[3], ModelMaterial())})});
        }
        writeFileBytes(dir.file(pack.first), encodePack(entries));
    }
}

// A window on a private virtual screen of its own size, so that every pixel of it is on a screen.
struct ScreenWindow {
    VirtualScreen screen;
    std::string previousDisplay;
    ScreenWindow(int width, int height) : screen(width, height)
    {
        const char* display = std::getenv("DISPLAY");
        previousDisplay = display ? display : "";
        setenv("DISPLAY", screen.display.c_str(), 1);
    }
    ~ScreenWindow()
    {
        if (previousDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previousDisplay.c_str(), 1);
    }
};

// Window-pixel bounding boxes of what each overlay draws, by overlay number, gathered by a probe
// hook on every node with a model: its vertices through the matrices GL draws them with.
struct PixelBox {
    double left = 1e30, bottom = 1e30, right = -1e30, top = -1e30;
};
std::map<int, PixelBox> overlayBoxes;

void boxProbe(int stage, int overlay)
{
    if (stage != 1)
        return;
    const SceneNode& node = *sceneState.currentNode;
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    PixelBox& box = overlayBoxes[overlay];
    for (const MeshPart* part : node.meshParts) {
        for (int32_t i = 0; part && i < part->triangleCount * 3; ++i) {
            double v[3];
            std::memcpy(v, part->vertices + i * sizeof(v), sizeof(v));
            double x, y, z;
            gluProject(v[0] * node.transform.scale[0], v[1] * node.transform.scale[1],
                       v[2] * node.transform.scale[2], modelview, projection, viewport, &x, &y, &z);
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
        }
    }
}

void addBoxProbes(SceneNode& node, int overlay)
{
    if (node.hasModel)
        addHook(node, boxProbe, overlay);
    for (SceneNode* child : node.children)
        addBoxProbes(*child, overlay);
}

bool isBlack(int x, int y)
{
    unsigned char rgba[4];
    readPixel(x, y, rgba);
    return rgba[0] < 8 && rgba[1] < 8 && rgba[2] < 8;
}

struct ShapeCase {
    int width, height;
};

} // namespace

class SceneOnScreenShape : public testing::TestWithParam<ShapeCase> {};

// Every screen shape, portrait to super-wide, tiny to 8K: the background leaves no black at the
// view's edges, and every overlay lies wholly on the screen in its own corner, in every form.
TEST_P(SceneOnScreenShape, IsCoveredAndKeepsTheOverlayInItsCorners)
{
    const ShapeCase c = GetParam();
    struct Form {
        const char* name;
        Settings settings;
    };
    const Form forms[] = {
        {"12-hour near clock", withFlags(true, false, true, false, false, true, true)},
        {"24-hour far clock", withFlags(true, true, true, false, true, false, true)},
        {"analog near clock", withFlags(true, false, true, true, false, true, true)},
        {"analog far clock", withFlags(true, false, true, true, false, false, true)},
    };
    ScreenWindow screen(c.width, c.height);
    ASSERT_FALSE(screen.screen.display.empty()) << "no virtual X server";
    double nearWidth = 0.0, farWidth = 0.0;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        AssemblyScene scene(form.settings, c.width, c.height);
        writeSizedPacks(scene.dir);
        setFakeTime(2026, 12, 1, 3, 30, 15);
        buildScene(scene.assembly);
        renderFrameAt(16); // the builders put up the faces
        for (size_t i = 0; i < appState.overlayRoot->children.size(); ++i)
            addBoxProbes(*appState.overlayRoot->children[i], static_cast<int>(i));
        overlayBoxes.clear();
        // The frame is drawn over black: a pixel that the background misses stays black.
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrameAt(32);
        EXPECT_TRUE(appState.backgroundCoversView);

        // No black along the view's edges (every 8th pixel and the corners).
        int blackEdgePixels = 0;
        for (int x = 0; x < c.width; x += std::max(1, std::min(8, c.width - 1 - x)))
            blackEdgePixels += isBlack(x, 0) + isBlack(x, c.height - 1);
        for (int y = 0; y < c.height; y += std::max(1, std::min(8, c.height - 1 - y)))
            blackEdgePixels += isBlack(0, y) + isBlack(c.width - 1, y);
        EXPECT_EQ(blackEdgePixels, 0);

        // Calendar top right, clock bottom right, read-out top left (GL's y grows upwards):
        // inside the screen, and nearer its own corner than the middle of the screen.
        struct Corner {
            const char* name;
            int right, top;
        };
        const Corner corners[] = {{"calendar", 1, 1}, {"clock", 1, 0}, {"frame rate", 0, 1}};
        ASSERT_EQ(overlayBoxes.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(corners[i].name);
            const PixelBox& box = overlayBoxes[i];
            const double slack = 0.5;
            EXPECT_GE(box.left, -slack);
            EXPECT_GE(box.bottom, -slack);
            EXPECT_LE(box.right, c.width + slack);
            EXPECT_LE(box.top, c.height + slack);
            double gapX = corners[i].right ? c.width - box.right : box.left;
            double gapY = corners[i].top ? c.height - box.top : box.bottom;
            EXPECT_LT(gapX, 0.1 * c.width);
            EXPECT_LT(gapY, 0.1 * c.height);
            EXPECT_GT(box.right - box.left, 0.0);
            double middleX = (box.left + box.right) / 2.0, middleY = (box.bottom + box.top) / 2.0;
            EXPECT_EQ(middleX > c.width / 2.0, corners[i].right == 1);
            EXPECT_EQ(middleY > c.height / 2.0, corners[i].top == 1);
        }
        if (form.settings.analogClock)
            (form.settings.nearClock ? nearWidth : farWidth) = overlayBoxes[1].right - overlayBoxes[1].left;
    }
    // The near clock is still the larger.
    EXPECT_GT(nearWidth, farWidth * 1.5);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SceneOnScreenShape,
                         testing::Values(ShapeCase{800, 1280}, ShapeCase{1080, 1920}, ShapeCase{300, 400},
                                         ShapeCase{1024, 768}, ShapeCase{1280, 800}, ShapeCase{1920, 1080},
                                         ShapeCase{2560, 1080}, ShapeCase{640, 200}, ShapeCase{3840, 1080},
                                         ShapeCase{5120, 1440}, ShapeCase{7680, 2160}, ShapeCase{160, 100}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             return "Screen" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The leaves' start columns reach across a view of any width: on a super-wide screen the grid
// widens instead of leaving the sides empty; up to 21:9 it is the grid as composed.
TEST(SceneAssembly, LeavesStartAcrossTheWholeWidth)
{
    const ShapeCase cases[] = {{1280, 800}, {2560, 1080}, {3840, 1080}, {5120, 1440}, {1600, 300}};
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        AssemblyScene scene(withFlags(false, false, false, false, false, false, false), c.width, c.height);
        buildScene(scene.assembly);
        SceneNode& spawner = *appState.sceneRoot->children[1]->children[0];
        // Each frame after the first owes one leaf: 36 leaves, six cycles of the grid.
        double widest = 0.0;
        for (uint32_t tick = 1; tick <= 40; ++tick) {
            renderFrameAt(tick * 600);
            if (spawner.children.empty())
                continue;
            // Straight after its first frame a leaf is within its sway (7 units) of its start.
            double across = std::fabs(spawner.children.back()->transform.translation[2]);
            widest = std::max(widest, across);
        }
        double aspect = double(c.width) / double(c.height);
        double halfWidthAtSpawner = 100.0 * std::tan(22.5 * M_PI / 180.0) * aspect;
        if (aspect <= 64.0 / 27.0) { // 2560 x 1080, "21:9"
            EXPECT_LE(widest, 50.0 + 7.0);
        }
        EXPECT_GE(widest, 0.5 * halfWidthAtSpawner - 7.0);
        EXPECT_LE(widest, halfWidthAtSpawner + 7.0);
    }
}

// On a screen of two monitors the overlay keeps to the primary one: each face in that monitor's
// corner, laid out as on a screen of its own; the background still covers the whole screen.
TEST(SceneAssembly, OverlayKeepsToThePrimaryMonitor)
{
    struct Layout {
        const char* name;
        int width, height;
        PixelRect primary; // from the top-left
    };
    const Layout layouts[] = {
        {"right of two side by side", 3840, 1080, {1920, 0, 1920, 1080}},
        {"left of two side by side", 3840, 1080, {0, 0, 1920, 1080}},
        {"lower of two stacked", 1280, 1600, {0, 800, 1280, 800}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        ScreenWindow screen(l.width, l.height);
        ASSERT_FALSE(screen.screen.display.empty()) << "no virtual X server";
        AssemblyScene scene(withFlags(true, false, true, false, true, true, true), l.width, l.height);
        writeSizedPacks(scene.dir);
        scene.window.display.overlayArea = l.primary;
        setFakeTime(2026, 12, 1, 3, 30, 15);
        buildScene(scene.assembly);
        renderFrameAt(16);
        for (size_t i = 0; i < appState.overlayRoot->children.size(); ++i)
            addBoxProbes(*appState.overlayRoot->children[i], static_cast<int>(i));
        overlayBoxes.clear();
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrameAt(32);
        EXPECT_FALSE(isBlack(0, 0));
        EXPECT_FALSE(isBlack(l.width - 1, l.height - 1));

        // The monitor in GL's window coordinates (y up).
        double left = l.primary.x, right = l.primary.x + l.primary.width;
        double top = l.height - l.primary.y, bottom = top - l.primary.height;
        const int rightSide[3] = {1, 1, 0}, topSide[3] = {1, 0, 1};
        ASSERT_EQ(overlayBoxes.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const PixelBox& box = overlayBoxes[i];
            EXPECT_GE(box.left, left - 0.5);
            EXPECT_LE(box.right, right + 0.5);
            EXPECT_GE(box.bottom, bottom - 0.5);
            EXPECT_LE(box.top, top + 0.5);
            double gapX = rightSide[i] ? right - box.right : box.left - left;
            double gapY = topSide[i] ? top - box.top : box.bottom - bottom;
            EXPECT_LT(gapX, 0.1 * l.primary.width);
            EXPECT_LT(gapY, 0.1 * l.primary.height);
        }
        // As large on its monitor as on a single screen of that size: the calendar is about
        // 245 pixels wide on a 1280 x 800 screen, 4.03 pixels a unit at its depth.
        double unitsAcross = (overlayBoxes[0].right - overlayBoxes[0].left) / (l.primary.height / 198.8);
        EXPECT_NEAR(unitsAcross, 61.0, 1.0);
    }
}

namespace {

// Fills the back buffer with a colour no frame of the scene contains.
void fillWithMagenta()
{
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

size_t magentaPixels(const std::vector<unsigned char>& rgba)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        count += rgba[i] > 200 && rgba[i + 1] < 40 && rgba[i + 2] > 200;
    return count;
}

} // namespace

// A frame clears the colour buffer only where the picture needs it: over a background that
// covers the view the frame is the same whatever the buffer held before; with a background
// that leaves part of the view open, and in the frames that take a killed scene down, the
// buffer is cleared, so nothing of an earlier frame shows through.
TEST(SceneAssembly, WhatAFrameShowsDoesNotDependOnTheBufferBeforeIt)
{
    struct Case {
        const char* name;
        bool sizedBackground; // the picture's 184 x 80 quad, or a 2 x 2 marker far from the edges
        bool killed;
        bool covers;
    };
    const Case cases[] = {
        {"background covers the view", true, false, true},
        {"background leaves the edges open", false, false, false},
        {"scene taken down", true, true, true},
    };
    const int width = 320, height = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyScene scene(withFlags(true, false, true, false, true, true, true), width, height);
        if (c.sizedBackground)
            writeSizedPacks(scene.dir);
        setFakeTime(2026, 12, 1, 3, 30, 15);
        std::srand(7);
        buildScene(scene.assembly);
        EXPECT_EQ(appState.backgroundCoversView, c.covers);
        renderFrameAt(16);
        if (c.killed) {
            kill(*appState.sceneRoot);
            kill(*appState.overlayRoot);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        renderFrameAt(32);
        std::vector<unsigned char> overBlack = readWindow(width, height);
        fillWithMagenta();
        renderFrameAt(32);
        std::vector<unsigned char> overMagenta = readWindow(width, height);
        EXPECT_EQ(magentaPixels(overMagenta), 0u);
        if (!c.killed) {
            EXPECT_TRUE(overBlack == overMagenta);
        } else { // black: killed nodes draw nothing
            size_t lit = 0;
            for (size_t i = 0; i + 3 < overMagenta.size(); i += 4)
                lit += overMagenta[i] > 8 || overMagenta[i + 1] > 8 || overMagenta[i + 2] > 8;
            EXPECT_EQ(lit, 0u);
        }
    }
}
