#include "content/frame_rate.h"
#include "support/content_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace content_fixture;

namespace {

using Digits = std::map<double, std::string>;

struct FrameRateScene : ContentPacks {
    SceneNode* readout = nullptr;
    FrameRateScene()
    {
        readout = nodeWithAnimation(updateFrameRate, 0, 0.0);
        loadModel(*readout, "utils.pak", "fps");
    }
    ~FrameRateScene() { deleteTree(readout); }

    // Draws one frame (ticks always move on); returns the digits it put up, by x place: those
    // whose removal timer has not run yet.
    Digits frame(uint32_t ticks)
    {
        drawFrame(*readout, ticks);
        Digits digits;
        for (const SceneNode* digit : readout->children)
            if (!digit->animator.animations.empty() && digit->animator.animations[0].elapsed == 0.0)
                digits[digit->transform.translation[0]] = entryOf(*digit);
        return digits;
    }
};

} // namespace

TEST(FrameRate, ShowsTheMeanRateOfEachFiveSecondWindow)
{
    struct Case {
        int frames; // in the window, the read-out frame included
        Digits shown;
    };
    const Case cases[] = {
        {300, {{3.3, "0"}, {1.9, "6"}}},
        {49, {{3.3, "9"}}},
        {50, {{3.3, "0"}, {1.9, "1"}}},
        {4, {{3.3, "0"}}},
        {600, {{3.3, "0"}, {1.9, "2"}, {0.5, "1"}}},
        {4999, {{3.3, "9"}, {1.9, "9"}, {0.5, "9"}}},
        // 1000 frames per second and more: the most that three digits hold, not the last three digits
        {5000, {{3.3, "9"}, {1.9, "9"}, {0.5, "9"}}},
        {7000, {{3.3, "9"}, {1.9, "9"}, {0.5, "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        FrameRateScene scene;
        EXPECT_TRUE(scene.frame(0).empty());             // elapsed 0: counted, no read-out
        EXPECT_EQ(scene.frame(1), (Digits{{3.3, "0"}})); // the first read-out has seen two frames
        EXPECT_EQ(contentState.frameCount, 0);
        // The window: the next read-out is due once elapsed is back above 0, at 5001 ms.
        for (int k = 1; k < c.frames; ++k) {
            drawFrame(*scene.readout, static_cast<uint32_t>(1 + static_cast<long>(k) * 4999 / c.frames));
            ASSERT_EQ(scene.readout->children.size(), 1u);
        }
        EXPECT_EQ(scene.frame(5001), c.shown);
        EXPECT_EQ(contentState.frameCount, 0);
    }
}

TEST(FrameRate, DigitsCarryTheirHookAndRemoveThemselvesAfterFiveSeconds)
{
    FrameRateScene scene;
    scene.frame(0);
    scene.frame(1);
    ASSERT_EQ(scene.readout->children.size(), 1u);
    SceneNode* digit = scene.readout->children[0];
    EXPECT_EQ(digit->modelPacks, std::vector<std::string>{"utils.pak"});
    ASSERT_EQ(digit->hooks.size(), 1u);
    EXPECT_EQ(digit->hooks[0].callback, &depthTestOffHook);
    ASSERT_EQ(digit->animator.animations.size(), 1u);
    EXPECT_EQ(digit->animator.animations[0].callback, &killAfter);
    EXPECT_EQ(digit->animator.animations[0].p1, 5000.0);
    EXPECT_TRUE(digit->animator.animations[0].endless);

    scene.frame(5001); // the digit's elapsed is exactly 5000: it stays; the next read-out comes
    EXPECT_FALSE(digit->killRequested);
    EXPECT_EQ(scene.readout->children.size(), 2u);
    scene.frame(5002);
    EXPECT_TRUE(digit->killRequested);
    scene.frame(5003);
    EXPECT_EQ(scene.readout->children.size(), 1u);
}

TEST(FrameRate, ASlowFrameMakesOneReadOutAndThenOnePerFrameUntilPaid)
{
    FrameRateScene scene;
    scene.frame(0);
    scene.frame(1);                                      // elapsed 1 - 5000 = -4999
    EXPECT_EQ(scene.frame(12001), (Digits{{3.3, "0"}})); // elapsed 7001: one read-out, not two
    EXPECT_EQ(scene.readout->animator.animations[0].elapsed, 2001.0);
    EXPECT_EQ(scene.frame(12002), (Digits{{3.3, "0"}})); // counting just this frame
    EXPECT_EQ(scene.readout->animator.animations[0].elapsed, -2998.0);
    EXPECT_TRUE(scene.frame(12003).empty());
    EXPECT_EQ(contentState.frameCount, 1);
}
