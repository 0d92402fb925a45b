// The background drawn from its copy: the real scene (the installed packs, every overlay on),
// each frame from the copy compared byte for byte with the same frame drawn the usual way.
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/content_fixture.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace content_fixture;

namespace {

Settings withoutFrameRate(Settings settings)
{
    settings.showFrameRate = false;
    return settings;
}

// The installed packs, a window of the given size, and the scene built in it as runSaver does.
struct InstalledScene {
    GlTestWindow window;
    Settings settings = withoutFrameRate(everyOverlaySettings());
    SceneAssembly assembly;
    InstalledScene(int width, int height, bool multisample) : window(width, height, multisample)
    {
        resetContentState();
        setBaseDirectory(sceneState.resourceManager, std::string(SYLVARA_INSTALL_TREE) + "/");
        appState.settings = &settings;
        appState.display = &window.display;
        setFakeTime(2026, 12, 1, 3, 30, 15);
        std::srand(11);
        buildScene(assembly);
    }
    ~InstalledScene()
    {
        releaseBackgroundCache(appState.backgroundCache);
        deleteTree(appState.sceneRoot);
        deleteTree(appState.overlayRoot);
        appState.backgroundCoversView = false;
        appState.sceneRoot = nullptr;
        appState.overlayRoot = nullptr;
        appState.settings = nullptr;
        appState.display = nullptr;
        setLocalTimeSource(nullptr);
        resetContentState();
        setBaseDirectory(sceneState.resourceManager, noBaseDirectory);
    }
};

// The frames of a run at the given scene times, after two frames at 16 and 32 ms, the
// background drawn from its copy or (without its cache hook) always the usual way. Two runs from
// one seed draw the same leaves and the same "Fire"; the frame-rate read-out, which shows the
// real rate, is left out.
std::vector<std::vector<unsigned char>> framesOfRun(int width, int height, bool multisample, bool cached,
                                                    const std::vector<uint32_t>& times)
{
    InstalledScene scene(width, height, multisample);
    EXPECT_TRUE(appState.backgroundCoversView);
    SceneNode& background = *appState.sceneRoot->children.at(0);
    if (!cached) {
        std::vector<NodeHook>& hooks = background.hooks;
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                                   [](const NodeHook& h) { return h.callback == backgroundCacheHook; }),
                    hooks.end());
    }
    // The first frame of a view is drawn the usual way and not copied; the second is copied.
    renderFrameAt(16);
    EXPECT_FALSE(background.meshesReplaced);
    EXPECT_EQ(appState.backgroundCache.width, 0);
    renderFrameAt(32);
    EXPECT_FALSE(background.meshesReplaced);
    EXPECT_EQ(appState.backgroundCache.width, cached ? width : 0);
    std::vector<std::vector<unsigned char>> frames;
    for (uint32_t ticks : times) {
        renderFrameAt(ticks);
        EXPECT_EQ(background.meshesReplaced, cached);
        frames.push_back(readWindow(width, height));
    }
    return frames;
}

size_t differingBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t differing = a.size() != b.size() ? 1 : 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += a[i] != b[i];
    return differing;
}

} // namespace

TEST(BackgroundCache, TheCopyDrawsTheSameFramesAsTheBackground)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool multisample;
    };
    const Case cases[] = {
        {"host window size", 400, 300, false},
        {"odd size, multisampled", 333, 217, true},
        {"wide view", 640, 240, false},
    };
    // Leaves in the air and the overlay's faces up.
    const std::vector<uint32_t> times = {48, 6000, 12500};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<unsigned char>> usual =
            framesOfRun(c.width, c.height, c.multisample, false, times);
        std::vector<std::vector<unsigned char>> fromCopy =
            framesOfRun(c.width, c.height, c.multisample, true, times);
        ASSERT_EQ(usual.size(), fromCopy.size());
        for (size_t i = 0; i < usual.size(); ++i)
            EXPECT_EQ(differingBytes(usual[i], fromCopy[i]), 0u) << "at " << times[i] << " ms";
    }
}

// A view of another size (the host window resized) is never drawn from the copy of the old
// one: it is drawn the usual way until it has been drawn twice, and then from its own copy
// (whose frames are the usual ones, as above).
TEST(BackgroundCache, AResizedViewIsCopiedAnew)
{
    const int width = 400, height = 300;
    InstalledScene scene(width, height, false);
    SceneNode& background = *appState.sceneRoot->children.at(0);
    renderFrameAt(16);
    renderFrameAt(32);
    renderFrameAt(48);
    ASSERT_TRUE(background.meshesReplaced);

    const int smallerWidth = 300, smallerHeight = 200;
    resizeDisplay(*appState.display, smallerWidth, smallerHeight);
    fitSceneToDisplay(scene.assembly);
    renderFrameAt(64);
    EXPECT_FALSE(background.meshesReplaced);
    renderFrameAt(80);
    EXPECT_FALSE(background.meshesReplaced);
    EXPECT_EQ(appState.backgroundCache.width, smallerWidth);
    EXPECT_EQ(appState.backgroundCache.height, smallerHeight);
    renderFrameAt(96);
    EXPECT_TRUE(background.meshesReplaced);
}
