// The scene's clock on a simulated monotonic source, and the scene driven by it: a source that
// jumps (back an hour, forward a day) or a gap of 30 s (a stopped process) advances the scene by
// one ordinary frame, and the leaves and the frame-rate read-out go on as they were.
#include "content/frame_rate.h"
#include "content/leaves.h"
#include "content/name_list.h"
#include "shell/frame_pacer.h"
#include "shell/scene_clock.h"
#include "support/content_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace content_fixture;

namespace {

constexpr int64_t kHour = 3600 * 1000;
constexpr int64_t kDay = 24 * kHour;

struct Jump {
    const char* name;
    int64_t by; // ms added to the source at once
};
const Jump kJumps[] = {
    {"a step back of one hour", -kHour},
    {"a step forward of one day", kDay},
    {"a gap of 30 s", 30000},
    {"a step back of 1 ms", -1},
    {"a step forward of 30 days (wrapping the signed difference)", 30 * kDay},
};

// Frames of a 60 Hz display: 16 or 17 ms, as a pacer holding 60 frames a second gives them.
uint32_t frameStep(int frame)
{
    return frame % 3 == 0 ? 16u : 17u;
}

} // namespace

TEST(SceneClock, AJumpOrAPauseAdvancesTheSceneByOneOrdinaryFrame)
{
    for (const Jump& jump : kJumps) {
        for (uint32_t origin : {1000u, 0xfffff000u}) { // the second wraps the counter meanwhile
            SCOPED_TRACE(std::string(jump.name) + ", from " + std::to_string(origin));
            SceneClock clock;
            startSceneClock(clock, 60, origin);
            uint32_t now = origin;
            uint32_t ticks = 0;
            for (int frame = 0; frame < 300; ++frame) {
                now += frameStep(frame);
                uint32_t next = advanceSceneClock(clock, now);
                ASSERT_EQ(next - ticks, frameStep(frame)) << "ordinary frames keep their length";
                ASSERT_FALSE(clock.stalled);
                ticks = next;
            }
            now += static_cast<uint32_t>(jump.by);
            uint32_t afterJump = advanceSceneClock(clock, now);
            EXPECT_TRUE(clock.stalled);
            EXPECT_GE(afterJump - ticks, 16u);
            EXPECT_LE(afterJump - ticks, 17u);
            ticks = afterJump;
            for (int frame = 0; frame < 10; ++frame) {
                now += frameStep(frame);
                uint32_t next = advanceSceneClock(clock, now);
                EXPECT_EQ(next - ticks, frameStep(frame)) << "frames after the pause run as before";
                EXPECT_FALSE(clock.stalled);
                ticks = next;
            }
        }
    }
}

// Two pauses close together are both cut: the first does not teach the clock that pauses are
// ordinary frames.
TEST(SceneClock, PausesInARowAreEachCut)
{
    SceneClock clock;
    startSceneClock(clock, 60, 0);
    uint32_t now = 0;
    uint32_t ticks = 0;
    for (int frame = 0; frame < 120; ++frame)
        ticks = advanceSceneClock(clock, now += 16);
    for (int pause = 0; pause < 5; ++pause) {
        uint32_t next = advanceSceneClock(clock, now += 30000);
        EXPECT_TRUE(clock.stalled) << pause;
        EXPECT_LE(next - ticks, 40u) << pause;
        ticks = advanceSceneClock(clock, now += 16);
    }
}

// A display that cannot keep up draws long frames all the time; they are its ordinary frames,
// not stalls: after a few the scene runs at the speed of real time, not in slow motion.
TEST(SceneClock, SteadySlowFramesAreNotStalls)
{
    struct Case {
        int limit;     // frames per second asked for; 0 none
        uint32_t step; // ms every frame really takes
    };
    for (const Case& c : {Case{60, 150}, Case{60, 400}, Case{0, 250}, Case{10, 100}, Case{10, 130}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", frames of " + std::to_string(c.step) + " ms");
        SceneClock clock;
        startSceneClock(clock, c.limit, 0);
        uint32_t now = 0;
        uint32_t ticks = 0;
        int stalls = 0;
        for (int frame = 0; frame < 100; ++frame) {
            ticks = advanceSceneClock(clock, now += c.step);
            stalls += clock.stalled ? 1 : 0;
        }
        EXPECT_LE(stalls, 8);
        EXPECT_GE(ticks, now - 10 * c.step) << "the scene kept up with real time but for a few frames";
    }
}

// The first frame's step is the time the scene took to build; however long, it is no pause to
// report, and it is not paid back either.
TEST(SceneClock, TheFirstFrameAfterALongStartIsCutButNoStall)
{
    SceneClock clock;
    startSceneClock(clock, 30, 5000);
    uint32_t first = advanceSceneClock(clock, 5000 + 4000);
    EXPECT_FALSE(clock.stalled);
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 34u);
    EXPECT_EQ(advanceSceneClock(clock, 9033) - first, 33u);
}

TEST(SceneClock, TheStallLimitIsSharedWithThePacer)
{
    EXPECT_EQ(stallLimit(60), 100u);
    EXPECT_EQ(stallLimit(5), 200u); // one frame, when frames are longer
    EXPECT_EQ(stallLimit(0), 100u);
    EXPECT_EQ(stallLimit(60, 50.0), 200u); // four frames of what the loop has been drawing
}

namespace {

// The scene's time-driven content on the scene clock: the leaf spawner and the frame-rate
// read-out, each on a node of its own, drawn every frame at the clock's time.
struct PausedScene : ContentPacks {
    SceneNode* spawner = nullptr;
    SceneNode* readout = nullptr;
    SceneClock clock;
    uint32_t now = 50000; // the simulated monotonic source, ms

    PausedScene()
    {
        std::srand(11);
        for (const char* name :
             {"list11", "list12", "list13", "list21", "list22", "list23", "list31", "list32", "list33"})
            addName(contentState.leafNames, name);
        spawner = nodeWithAnimation(spawnLeaf, 0, 0.0);
        readout = nodeWithAnimation(updateFrameRate, 0, 0.0);
        startSceneClock(clock, 30, now);
    }
    ~PausedScene()
    {
        deleteTree(spawner);
        deleteTree(readout);
    }
    void frame(uint32_t step)
    {
        now += step;
        sceneState.currentTicks = advanceSceneClock(clock, now);
        sceneState.afterStall = clock.stalled;
        drawNode(*spawner);
        drawNode(*readout);
        drawTransparent();
    }
    // Frames of a 30 Hz display for the given time.
    void run(uint32_t milliseconds)
    {
        for (uint32_t spent = 0; spent < milliseconds; spent += 33)
            frame(33);
    }
    size_t liveLeaves() const
    {
        size_t live = 0;
        for (const SceneNode* leaf : spawner->children)
            live += leaf->killRequested ? 0 : 1;
        return live;
    }
    // The digits on show, units last: "30" for thirty frames a second.
    std::string shownDigits() const
    {
        std::string shown;
        for (double place : {0.5, 1.9, 3.3}) {
            std::string digit;
            for (const SceneNode* node : readout->children)
                if (!node->killRequested && node->transform.translation[0] == place)
                    digit = entryOf(*node); // the newest at that place
            shown += digit;
        }
        return shown;
    }
};

} // namespace

// What a user sees after the machine slept, the process was stopped or the clock was set: the
// same leaves go on falling, no cloud of leaves owed for the pause, and the read-out keeps
// showing the real rate instead of zero.
TEST(ScenePause, ResumesAsItWasWithoutPayingThePauseBack)
{
    for (const Jump& jump : kJumps) {
        SCOPED_TRACE(jump.name);
        PausedScene scene;
        scene.run(40000); // steady state: about 35000 / 550 leaves alive
        size_t before = scene.liveLeaves();
        ASSERT_GE(before, 55u);
        ASSERT_LE(before, 72u);
        ASSERT_EQ(scene.shownDigits(), "30");
        std::vector<const SceneNode*> leavesBefore;
        for (const SceneNode* leaf : scene.spawner->children)
            if (!leaf->killRequested)
                leavesBefore.push_back(leaf);

        scene.frame(static_cast<uint32_t>(jump.by));
        // The picture resumes as it was: the same leaves, none gone, at most one new.
        EXPECT_GE(scene.liveLeaves(), before - 1);
        EXPECT_LE(scene.liveLeaves(), before + 1);
        const std::vector<SceneNode*>& after = scene.spawner->children;
        size_t kept = 0;
        for (const SceneNode* leaf : leavesBefore)
            kept += std::find(after.begin(), after.end(), leaf) != after.end() ? 1 : 0;
        EXPECT_EQ(kept, leavesBefore.size()) << "leaves vanished";
        EXPECT_EQ(scene.shownDigits(), "30") << "the digits stay while a new window is counted";

        // Ten seconds on, nothing was paid back: the count is the steady one, and the read-out
        // shows the rate of the new window.
        size_t most = 0;
        for (int second = 0; second < 10; ++second) {
            scene.run(1000);
            most = std::max(most, scene.liveLeaves());
            EXPECT_EQ(scene.shownDigits(), "30") << "second " << second;
        }
        EXPECT_LE(most, 72u);
        EXPECT_GE(scene.liveLeaves(), 55u);
    }
}

// The window the pause broke is not read out: the next read-out comes a whole window after the
// pause and counts only the frames drawn since.
TEST(ScenePause, TheReadOutStartsANewWindowAfterAPause)
{
    PausedScene scene;
    scene.run(12000);
    ASSERT_EQ(contentState.shownRate, 30);
    scene.run(2000); // part of a window, at 30 frames a second
    scene.frame(30000);
    EXPECT_EQ(contentState.frameCount, 1);
    // At 10 frames a second now: the new window reads 10, not a mix with the old rate.
    for (int frame = 0; frame < 45; ++frame) {
        scene.frame(100);
        ASSERT_EQ(contentState.shownRate, 30) << "read out before the window was over, frame " << frame;
    }
    for (int frame = 0; frame < 10 && contentState.shownRate == 30; ++frame)
        scene.frame(100);
    EXPECT_EQ(contentState.shownRate, 10);
}
