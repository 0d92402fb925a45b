// A frame in which no node is created or deleted makes no heap allocation. This program links
// the allocation counter, which replaces the global operator new, so it is kept apart from the
// other test programs; it draws 100 textured nodes with running animations under a real GL context,
// and the saver's whole scene with every overlay drawn from its pictures.
#include "scene/model_writer.h"
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "shell/main_loop.h"
#include "shell/scene_assembly.h"
#include "support/allocation_counter.h"
#include "support/content_fixture.h"
#include "support/fixture_pack.h"
#include "support/gl_window.h"
#include "support/overlay_settings.h"
#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Kills both trees, draws the frames that take them down, and deletes them.
void takeSceneDown()
{
    kill(*appState.sceneRoot);
    kill(*appState.overlayRoot);
    while (!(appState.sceneRoot->dead && appState.overlayRoot->dead))
        renderFrameAt(2000);
    delete appState.sceneRoot;
    delete appState.overlayRoot;
    appState.sceneRoot = nullptr;
    appState.overlayRoot = nullptr;
}

} // namespace

TEST(SteadyFrame, MakesNoHeapAllocation)
{
    TempDir dir;
    GlTestWindow window;
    ModelMaterial clear;
    clear.transparent = true;
    ModelMaterial cutout;
    cutout.alphaTest = true;
    writeFixturePack(dir, "leaves.pak",
                     {{"leaf", solidPngRgba(8, 8, 200, 120, 20)},
                      {"glass", solidPngRgba(8, 8, 20, 120, 200, 100)},
                      {"model", encodeModel({makeQuadPart("leaf", -1, -1, 1, 1, cutout),
                                             makeQuadPart("glass", -1, -1, 1, 1, clear)})}});
    setBaseDirectory(sceneState.resourceManager, dir.path + "/");
    sceneState.currentTicks = 0;

    SceneNode* root = new SceneNode;
    for (int i = 0; i < 100; ++i) {
        SceneNode* node = new SceneNode;
        setPosition(*node, (i % 10) - 5.0, (i / 10) - 5.0, 70.0); // 30 units in front of the eye
        if (i % 3 == 0)
            setScale(*node, 0.5, 0.5, 0.5);
        if (i % 4 == 0)
            addHook(*node, depthTestOffHook, 0);
        loadModel(*node, "leaves.pak", "model");
        addState(node->script);
        AnimationDesc desc;
        initDesc(desc, 1, true, 0.0);
        setAxisMotion(desc, sineTranslate, 1, 2.0, 3.0, 0.0);
        addAnimation(node->script, desc);
        setAxisMotion(desc, linearRotate, 2, 90.0, 10.0, 0.0);
        addAnimation(node->script, desc);
        setAxisMotion(desc, sineRotate, 0, 30.0, 1.0, 0.5);
        addAnimation(node->script, desc);
        setMotion(desc, killAfter, 1.0e9, 0.0, 0.0);
        addAnimation(node->script, desc);
        enterState(node->script, 0);
        addChild(*root, node);
    }

    // The main loop's own frame over the tree, with an empty overlay.
    appState.sceneRoot = root;
    appState.overlayRoot = new SceneNode;
    for (uint32_t t = 1; t <= 3; ++t)
        renderFrameAt(t * 16); // the transparent queue reaches its size
    startCountingAllocations();
    for (uint32_t t = 4; t <= 103; ++t)
        renderFrameAt(t * 16);
    EXPECT_EQ(stopCountingAllocations(), 0);
    EXPECT_EQ(root->children.size(), 100u);
    EXPECT_EQ(root->children[0]->animator.animations.size(), 4u);

    takeSceneDown();
    EXPECT_TRUE(sceneState.resourceManager.packs.empty());
}

// The whole frame of the saver with every overlay on, drawn from the overlay's pictures: once
// the pictures are taken, frames in which nothing is created (no new leaf, digit or page) make
// no heap allocation either.
TEST(SteadyFrame, OfTheWholeSceneWithItsOverlayMakesNoHeapAllocation)
{
    GlTestWindow window(320, 200, true);
    Settings settings = everyOverlaySettings();
    appState.settings = &settings;
    appState.display = &window.display;
    content_fixture::resetContentState();
    content_fixture::setFakeTime(2026, 12, 1, 3, 30, 15);
    setBaseDirectory(sceneState.resourceManager, std::string(SYLVARA_INSTALL_TREE) + "/");
    std::srand(3);
    {
        SceneAssembly assembly;
        buildScene(assembly);
        // The first leaf, the faces, the read-out's first rate and the pictures of them all.
        for (uint32_t t = 1; t <= 3; ++t)
            renderFrameAt(t * 16);
        uint32_t captures = assembly.overlayCache.captures;
        EXPECT_GE(captures, 3u);
        // 400 ms more: the next leaf is owed 500 ms after the first at the soonest.
        startCountingAllocations();
        for (uint32_t t = 0; t < 100; ++t)
            renderFrameAt(50 + t * 4);
        EXPECT_EQ(stopCountingAllocations(), 0);
        EXPECT_EQ(assembly.overlayCache.captures, captures);
        takeSceneDown();
        appState.backgroundCoversView = false;
        releaseOverlayCache(assembly.overlayCache);
    }
    appState.settings = nullptr;
    appState.display = nullptr;
    setBaseDirectory(sceneState.resourceManager, "");
}
