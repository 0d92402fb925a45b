// The animator's arithmetic with a set clock: durations, run-once, pausing, endless, the generic
// motion callbacks and the wrap of the tick counter. No GL context: applyTransform's calls go to
// no context and do nothing; the transform itself is read back after each tick.
#include "scene/animator.h"
#include "shell/app_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// What recordCall saw: the elapsed and lifetime of the animation being ticked when its callback
// ran.
struct Call {
    double elapsed;
    double lifetime;
};
// Shared by every recording callback in this file; the fixture and each table case clear it so
// counts start at zero.
std::vector<Call> calls;

void recordCall(int)
{
    // Relies on sceneState.currentAnimation pointing at the animation whose callback is running,
    // as the elapsed values expected below show.
    calls.push_back({sceneState.currentAnimation->elapsed, sceneState.currentAnimation->lifetime});
}

struct AnimatorFixture : ::testing::Test {
    void SetUp() override
    {
        calls.clear();
        // Animators read the clock when constructed, so tests that build one after SetUp measure
        // their first tick from 5000.
        sceneState.currentTicks = 5000;
    }
    void tickAt(Animator& animator, uint32_t ticks)
    {
        // The global clock must be set before tickAnimator, which takes dt as the difference from
        // the previous tick.
        sceneState.currentTicks = ticks;
        tickAnimator(animator);
    }
};

} // namespace

TEST_F(AnimatorFixture, LifetimesOverTicksOf400Milliseconds)
{
    struct Case {
        const char* what;
        bool running;
        double duration;
        int resumeBeforeTick;  // 1-based tick before which resumeById runs; 0: never
        const char* called;    // per tick: 'C' when the callback ran
        const char* listSizes; // per tick: animations left on the animator after the tick
        double lastElapsed;
    };
    // Ticks are 400 ms apart. With duration 1000 the calls see 400, 800 and 1200; the third passes
    // the duration, yet the animation stays listed until the next tick drops it without a call,
    // giving CCC.. and 11100. Run-once (-1) is dropped the same way after its single call. Paused:
    // tick 1 adds nothing, so after the resume its calls see 400 to 1200 and removal falls on tick
    // 5.
    const Case cases[] = {
        {"duration 1000", true, 1000.0, 0, "CCC..", "11100", 1200.0},
        {"run once", true, -1.0, 0, "C....", "10000", 400.0},
        {"paused until resumed", false, 1000.0, 2, ".CCC.", "11110", 1200.0},
        {"endless", true, 0.0, 0, "CCCCC", "11111", 2000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // Each case builds a new animator, which measures from the clock at its construction, so
        // the clock goes back to 5000 first.
        sceneState.currentTicks = 5000;
        Animator animator;
        AnimationDesc desc;
        initDesc(desc, 4, c.running, c.duration);
        setCallback(desc, recordCall, 0);
        startAnimation(animator, desc);

        std::string called, sizes;
        for (int tick = 1; tick <= 5; ++tick) {
            if (tick == c.resumeBeforeTick)
                resumeById(animator, 4);
            size_t before = calls.size();
            tickAt(animator, 5000 + 400u * static_cast<uint32_t>(tick));
            called += calls.size() > before ? 'C' : '.';
            sizes += std::to_string(animator.animations.size());
        }
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(sizes, c.listSizes);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().elapsed, c.lastElapsed);
        // Lifetime counts only the running time, so it equals elapsed for every case here.
        EXPECT_EQ(calls.back().lifetime, c.lastElapsed);
    }
}

TEST_F(AnimatorFixture, DescriptorFieldsAndStartCopy)
{
    AnimationDesc desc;
    desc.duration = 77.0;
    desc.elapsed = 9.0;
    // initDesc on a used descriptor clears elapsed; with a duration of 0 it sets endless and
    // leaves the old duration in place.
    initDesc(desc, 3, true, 0.0);
    EXPECT_TRUE(desc.endless);
    EXPECT_EQ(desc.duration, 77.0); // an endless descriptor keeps whatever duration it had
    EXPECT_EQ(desc.elapsed, 0.0);
    initDesc(desc, 3, false, 250.0);
    EXPECT_FALSE(desc.endless);
    EXPECT_FALSE(desc.running);
    EXPECT_EQ(desc.duration, 250.0);

    setAxisParamMotion(desc, recordCall, 2, 11, 1.0, 2.0, 3.0);
    EXPECT_EQ(desc.axis, 2);
    EXPECT_EQ(desc.tag, 11);
    EXPECT_EQ(desc.value, 0);
    EXPECT_EQ(desc.p3, 3.0);

    Animator animator;
    startAnimation(animator, desc);
    // The animator holds its own copy: changing p1 here leaves the started animation's p1 at 1.0.
    desc.p1 = 99.0; // the caller may reuse its descriptor at once
    ASSERT_EQ(animator.animations.size(), 1u);
    EXPECT_EQ(animator.animations[0].target, &animator.transform);
    EXPECT_EQ(animator.animations[0].p1, 1.0);
}

TEST_F(AnimatorFixture, FirstTickMeasuresFromConstructionAndWrapsAround)
{
    // 0x100 below the 32-bit wrap of the tick counter.
    sceneState.currentTicks = 0xFFFFFF00u;
    Animator animator;
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    setCallback(desc, recordCall, 0);
    startAnimation(animator, desc);

    tickAt(animator, 0xFFFFFF00u); // created and drawn in the same frame: dt 0
    tickAt(animator, 0x100u);      // the counter wrapped: 0x200 ms went by
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].elapsed, 0.0);
    // Unsigned subtraction 0x100 - 0xFFFFFF00 wraps to 0x200, which is 512 ms.
    EXPECT_EQ(calls[1].elapsed, 512.0);
}

namespace {
Animator* startTarget = nullptr;
// Each call starts a new endless recording animation with id 2; the run-once starter below calls
// it just once.
void startRecorder(int)
{
    AnimationDesc desc;
    initDesc(desc, 2, true, 0.0);
    setCallback(desc, recordCall, 0);
    startAnimation(*startTarget, desc);
}
} // namespace

TEST_F(AnimatorFixture, AnimationStartedByACallbackRunsInTheSameTick)
{
    Animator animator;
    startTarget = &animator;
    AnimationDesc desc;
    initDesc(desc, 1, true, -1.0);
    setCallback(desc, startRecorder, 0);
    startAnimation(animator, desc);

    // First tick: dt is 300 from the clock of 5000 at construction.
    tickAt(animator, 5300);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].elapsed, 300.0); // ticked with the same dt in the loop that started it
    tickAt(animator, 5400);
    ASSERT_EQ(animator.animations.size(), 1u); // the run-once starter is gone
    EXPECT_EQ(animator.animations[0].id, 2);
}

TEST_F(AnimatorFixture, FinishByIdRemovesWithoutAnotherCall)
{
    Animator animator;
    AnimationDesc desc;
    initDesc(desc, 8, true, 0.0);
    setCallback(desc, recordCall, 0);
    startAnimation(animator, desc);
    initDesc(desc, 9, true, 0.0);
    startAnimation(animator, desc);
    pauseById(animator, 9);

    tickAt(animator, 5100);
    EXPECT_EQ(calls.size(), 1u); // the paused one does not run
    // Marks 8 for removal; the next tick drops it without calling recordCall again, so the count
    // stays at 1.
    finishById(animator, 8);
    tickAt(animator, 5200);
    EXPECT_EQ(calls.size(), 1u);
    ASSERT_EQ(animator.animations.size(), 1u);
    EXPECT_EQ(animator.animations[0].id, 9);
    EXPECT_EQ(animator.animations[0].elapsed, 0.0); // paused: kept still
}

TEST_F(AnimatorFixture, GenericMotionCallbacks)
{
    const double pi = std::acos(-1.0);
    struct Case {
        const char* what;
        AnimationCallback callback;
        int32_t axis;
        double p1, p2, p3;
        uint32_t elapsed;
        double translation[3];
        double rotation[3];
    };
    // The expected values follow p1 * sin(p2 * seconds + p3) for the sine motions and p2 + p1 *
    // seconds for the linear ones: 2 * sin(pi * 0.5) = 2, -4 * 1.5 = -6, 30 + 90 * 1 = 120. Axes
    // outside 0 to 2 move nothing.
    const Case cases[] = {
        {"sine translate up at 500", sineTranslate, 1, 2.0, pi, 0.0, 500, {0, 2, 0}, {0, 0, 0}},
        {"sine translate back at 1000", sineTranslate, 1, 2.0, pi, 0.0, 1000, {0, 0, 0}, {0, 0, 0}},
        {"sine translate with phase", sineTranslate, 0, 3.0, 0.0, pi / 2, 123, {3, 0, 0}, {0, 0, 0}},
        {"linear translate", linearTranslate, 2, -4.0, 0.0, 0.0, 1500, {0, 0, -6}, {0, 0, 0}},
        {"sine rotate", sineRotate, 0, 45.0, pi, 0.0, 500, {0, 0, 0}, {45, 0, 0}},
        {"linear rotate at start", linearRotate, 2, 90.0, 30.0, 0.0, 0, {0, 0, 0}, {0, 0, 30}},
        {"linear rotate after a second", linearRotate, 2, 90.0, 30.0, 0.0, 1000, {0, 0, 0}, {0, 0, 120}},
        {"axis 3 translate", linearTranslate, 3, 5.0, 0.0, 0.0, 1000, {0, 0, 0}, {0, 0, 0}},
        {"axis 3 sine", sineTranslate, 3, 5.0, 1.0, 1.0, 1000, {0, 0, 0}, {0, 0, 0}},
        {"axis 3 rotate", linearRotate, 3, 5.0, 30.0, 0.0, 1000, {0, 0, 0}, {0, 0, 0}},
        {"axis -1 rotate", sineRotate, -1, 5.0, 1.0, 1.0, 1000, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Construction at 1000 makes the single tick at 1000 + elapsed measure exactly that
        // elapsed.
        sceneState.currentTicks = 1000;
        Animator animator;
        AnimationDesc desc;
        initDesc(desc, 1, true, 0.0);
        setAxisMotion(desc, c.callback, c.axis, c.p1, c.p2, c.p3);
        startAnimation(animator, desc);
        tickAt(animator, 1000 + c.elapsed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(animator.transform.translation[i], c.translation[i], 1e-9);
            EXPECT_NEAR(animator.transform.rotation[i], c.rotation[i], 1e-9);
        }
    }
}

TEST_F(AnimatorFixture, MotionsAddUpAndAreRecomputedEachTick)
{
    sceneState.currentTicks = 0;
    Animator animator;
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    setAxisMotion(desc, linearTranslate, 0, 1.0, 0.0, 0.0);
    startAnimation(animator, desc);
    // Reusing desc is allowed because startAnimation copies it.
    setAxisMotion(desc, linearTranslate, 0, 2.0, 0.0, 0.0);
    startAnimation(animator, desc);
    // After one second the two motions add up: 1 * 1 + 2 * 1 = 3; after two, 2 + 4 = 6.
    tickAt(animator, 1000);
    EXPECT_DOUBLE_EQ(animator.transform.translation[0], 3.0);
    tickAt(animator, 2000);
    EXPECT_DOUBLE_EQ(animator.transform.translation[0], 6.0); // not 9: reset before every tick
}

TEST(Transform, ResetKeepsScaled)
{
    Transform t;
    t.scaled = true;
    translateBy(t, 1, 2, 3);
    rotateBy(t, 4, 5, 6);
    t.scale[1] = 7;
    // resetTransform zeroes translation and rotation and sets every scale back to 1, but keeps the
    // scaled flag.
    resetTransform(t);
    EXPECT_TRUE(isScaled(t));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.translation[i], 0.0);
        EXPECT_EQ(t.rotation[i], 0.0);
        EXPECT_EQ(t.scale[i], 1.0);
    }
}
