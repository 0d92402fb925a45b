// The leaf spawner. Its endless animation runs once per frame on the spawner node and owes
// one leaf whenever its elapsed time is above zero: each leaf takes a fresh 500-599 ms off
// the elapsed time, so leftovers carry over and a long frame is paid back one leaf per frame.
// Start cells come from two shuffle bags refilled every six leaves, so each cycle of six
// uses every row and every column of the 6 x 6 grid once. The leaf's own animations (fall,
// spins, rocking, sway, removal) are drawn from rand() once, in a fixed order, when it is made.
#include "content/leaves.h"

#include "content/content_state.h"
#include "content/name_list.h"
#include "scene/scene_node.h"
#include "scene/scene_state.h"

#include <cstdlib>

namespace {

constexpr const char* kLeafPack = "main.pak";
constexpr int kCycleLength = 6;
constexpr double kGridStep = 20.0;
constexpr double kGridOffset = -50.0;
constexpr double kLeafScale = 0.5;
constexpr double kLeafLifetime = 35000.0; // ms
constexpr double kFullTurn = 6.28318530717956;
constexpr double kSwaySpeed = 0.5; // radians per second

void addEndless(SceneNode& leaf, AnimationCallback callback, int32_t axis, double p1, double p2, double p3)
{
    AnimationDesc desc;
    initDesc(desc, 1, true, 0);
    setAxisMotion(desc, callback, axis, p1, p2, p3);
    addAnimation(leaf.script, desc);
}

// Whole degrees per second 0-49, and a start angle below 6.3 degrees (a full turn in the
// wrong unit, kept as it always looked).
void addSpin(SceneNode& leaf, int32_t axis)
{
    double rate = static_cast<double>((std::rand() % 500) / 10);
    double start = (std::rand() % 1000) * kFullTurn / 1000;
    addEndless(leaf, linearRotate, axis, rate, start, 0.0);
}

// Whole degrees 0-59 of amplitude, 0 or 1 radian per second, any phase.
void addRock(SceneNode& leaf, int32_t axis)
{
    double amplitude = static_cast<double>((std::rand() % 600) / 10);
    double speed = static_cast<double>((std::rand() % 50) / 25);
    double phase = (std::rand() % 1000) * kFullTurn / 1000;
    addEndless(leaf, sineRotate, axis, amplitude, speed, phase);
}

// Whole units 3-7 of amplitude at a fixed slow speed, any phase.
void addSway(SceneNode& leaf, int32_t axis)
{
    double amplitude = static_cast<double>(3 + (std::rand() % 50) / 10);
    double phase = (std::rand() % 100) * kFullTurn / 100;
    addEndless(leaf, sineTranslate, axis, amplitude, kSwaySpeed, phase);
}

} // namespace

void spawnLeaf(int)
{
    Animation& spawner = *sceneState.currentAnimation;
    if (!(spawner.elapsed > 0.0))
        return;
    spawner.elapsed -= 500 + std::rand() % 100;

    SceneNode* leaf = new SceneNode;
    loadModel(*leaf, kLeafPack, pickName(contentState.leafNames));

    if (contentState.leafCycleLeft == 0) {
        for (int i = 0; i < kCycleLength; ++i)
            add(contentState.leafBagY, i);
        for (int i = 0; i < kCycleLength; ++i)
            add(contentState.leafBagZ, i);
        contentState.leafCycleLeft = kCycleLength;
    }
    --contentState.leafCycleLeft;
    double z = kGridStep * draw(contentState.leafBagZ) + kGridOffset;
    double y = kGridStep * draw(contentState.leafBagY) + kGridOffset;
    setPosition(*leaf, 0.0, y, z);
    setRotation(*leaf, -90.0, 0.0, 0.0);
    setScale(*leaf, kLeafScale, kLeafScale, kLeafScale);

    addState(leaf->script);
    AnimationDesc removal;
    initDesc(removal, 1, true, 0);
    setMotion(removal, killAfter, kLeafLifetime, 0.0, 0.0);
    addAnimation(leaf->script, removal);
    addEndless(*leaf, linearTranslate, 0, static_cast<double>(-6 - (std::rand() % 200) / 100), 0.0, 0.0);
    addSpin(*leaf, 2);
    addSpin(*leaf, 1);
    addSpin(*leaf, 0);
    addRock(*leaf, 2);
    addRock(*leaf, 1);
    addRock(*leaf, 0);
    addSway(*leaf, 1);
    addSway(*leaf, 2);
    enterState(leaf->script, 0);

    addChild(*sceneState.currentNode, leaf);
}
