/*
 * Exercises spawnLeaf through the content fixture: LeafScene seeds rand(), registers the nine leaf
 * model names in contentState and installs a spawner node, and each test then advances it with
 * drawFrame at chosen tick values. The tests check each leaf's drawn parameters, the shuffle bags
 * that place six leaves per cycle on a 6 by 6 grid, the 500-599 ms debt each leaf takes from the
 * spawner, the 35 s lifetime, and the population these settle into.
 */
#include "content/leaves.h"
#include "content/name_list.h"
#include "support/content_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

using namespace content_fixture;

namespace {

// A full turn in radians; isPhaseStep compares against its multiples with ==, so the phases under
// test must come from the same digits and the same arithmetic.
constexpr double kFullTurn = 6.28318530717956;

const char* const kLeafModels[] = {"list11", "list12", "list13", "list21", "list22",
                                   "list23", "list31", "list32", "list33"};

// A spawner as the scene installs it, with the nine leaf models named.
struct LeafScene : ContentPacks {
    SceneNode* spawner = nullptr;
    explicit LeafScene(unsigned seed)
    {
        std::srand(seed);
        for (const char* name : kLeafModels)
            addName(contentState.leafNames, name);
        spawner = nodeWithAnimation(spawnLeaf, 0, 0.0);
    }
    ~LeafScene() { deleteTree(spawner); }
    // This animation's elapsed time carries the spawner's leaf debt, which the timing test reads.
    Animation& spawnerAnimation() { return spawner->animator.animations.at(0); }
};

bool isWhole(double value)
{
    return value == std::floor(value);
}

// True when value is k * turn / steps for a whole k in 0 .. steps - 1.
bool isPhaseStep(double value, int steps)
{
    for (int k = 0; k < steps; ++k)
        if (value == k * kFullTurn / steps)
            return true;
    return false;
}

} // namespace

TEST(SpawnLeaf, EveryLeafParameterLiesInItsRange)
{
    LeafScene scene(1234);
    const std::set<std::string> leafModels(std::begin(kLeafModels), std::end(kLeafModels));
    std::set<double> fallSpeeds, swayAmplitudes, rockSpeeds;
    double fastestSpin = 0.0, widestRock = 0.0;
    uint32_t ticks = 0;
    drawFrame(*scene.spawner, ticks);
    // Each frame is 600 ms, more than the 599 ms a leaf can cost, and a frame makes at most one
    // leaf, so every frame adds exactly one.
    for (int i = 0; i < 400; ++i) {
        ticks += 600; // always owes a leaf
        drawFrame(*scene.spawner, ticks);
        ASSERT_EQ(scene.spawner->children.size(), 1u);
        const SceneNode& leaf = *scene.spawner->children.back();
        SCOPED_TRACE("leaf " + std::to_string(i));

        EXPECT_EQ(leafModels.count(entryOf(leaf)), 1u) << entryOf(leaf);
        EXPECT_EQ(leaf.modelPacks, std::vector<std::string>{"main.pak"});
        EXPECT_EQ(leaf.transform.translation[0], 0.0);
        EXPECT_EQ(leaf.transform.rotation[0], -90.0);
        EXPECT_EQ(leaf.transform.rotation[1], 0.0);
        EXPECT_EQ(leaf.transform.rotation[2], 0.0);
        EXPECT_TRUE(leaf.transform.scaled);
        for (double s : leaf.transform.scale)
            EXPECT_EQ(s, 0.5);

        const std::vector<Animation>& a = leaf.animator.animations;
        ASSERT_EQ(a.size(), 10u);
        for (const Animation& animation : a) {
            EXPECT_TRUE(animation.endless);
            EXPECT_TRUE(animation.running);
            EXPECT_EQ(animation.elapsed, 0.0); // made and drawn in this frame: dt 0
        }
        EXPECT_EQ(a[0].callback, &killAfter);
        EXPECT_EQ(a[0].p1, 35000.0);

        EXPECT_EQ(a[1].callback, &linearTranslate);
        EXPECT_EQ(a[1].axis, 0);
        EXPECT_TRUE(a[1].p1 == -6.0 || a[1].p1 == -7.0) << a[1].p1;
        fallSpeeds.insert(a[1].p1);

        // Spins and rocks run over axes 2, 1, 0 in that order, so row r of each group uses
        // axes[r].
        const int axes[3] = {2, 1, 0};
        for (int row = 0; row < 3; ++row) {
            const Animation& spin = a[2 + row];
            EXPECT_EQ(spin.callback, &linearRotate);
            EXPECT_EQ(spin.axis, axes[row]);
            EXPECT_TRUE(isWhole(spin.p1) && spin.p1 >= 0.0 && spin.p1 <= 49.0) << spin.p1;
            EXPECT_TRUE(isPhaseStep(spin.p2, 1000)) << spin.p2;
            EXPECT_EQ(spin.p3, 0.0);
            fastestSpin = std::max(fastestSpin, spin.p1);

            const Animation& rock = a[5 + row];
            EXPECT_EQ(rock.callback, &sineRotate);
            EXPECT_EQ(rock.axis, axes[row]);
            EXPECT_TRUE(isWhole(rock.p1) && rock.p1 >= 0.0 && rock.p1 <= 59.0) << rock.p1;
            EXPECT_TRUE(rock.p2 == 0.0 || rock.p2 == 1.0) << rock.p2;
            EXPECT_TRUE(isPhaseStep(rock.p3, 1000)) << rock.p3;
            widestRock = std::max(widestRock, rock.p1);
            rockSpeeds.insert(rock.p2);
        }
        for (int row = 0; row < 2; ++row) {
            const Animation& sway = a[8 + row];
            EXPECT_EQ(sway.callback, &sineTranslate);
            EXPECT_EQ(sway.axis, row == 0 ? 1 : 2);
            EXPECT_TRUE(isWhole(sway.p1) && sway.p1 >= 3.0 && sway.p1 <= 7.0) << sway.p1;
            EXPECT_EQ(sway.p2, 0.5);
            EXPECT_TRUE(isPhaseStep(sway.p3, 100)) << sway.p3;
            swayAmplitudes.insert(sway.p1);
        }
        // Removing the leaf leaves exactly one child after the next frame, which the size
        // assertion relies on.
        deleteTree(scene.spawner->children[0]); // one leaf at a time
        scene.spawner->children.clear();
    }
    // The draws cover their ranges, not only a corner of them.
    EXPECT_EQ(fallSpeeds, (std::set<double>{-7.0, -6.0}));
    EXPECT_EQ(swayAmplitudes, (std::set<double>{3.0, 4.0, 5.0, 6.0, 7.0}));
    EXPECT_EQ(rockSpeeds, (std::set<double>{0.0, 1.0}));
    // Reaching 49 and 59 shows that the top of each range is drawn, not only values beneath it.
    EXPECT_EQ(fastestSpin, 49.0);
    EXPECT_EQ(widestRock, 59.0);
}

TEST(SpawnLeaf, EachCycleOfSixUsesEveryRowAndColumnOnce)
{
    LeafScene scene(99);
    const std::set<double> grid = {-50.0, -30.0, -10.0, 10.0, 30.0, 50.0};
    uint32_t ticks = 0;
    drawFrame(*scene.spawner, ticks);
    std::set<std::vector<double>> pairings;
    for (int cycle = 0; cycle < 10; ++cycle) {
        std::set<double> ys, zs;
        std::vector<double> pairing;
        for (int i = 0; i < 6; ++i) {
            ticks += 600;
            drawFrame(*scene.spawner, ticks);
            const SceneNode& leaf = *scene.spawner->children.back();
            ys.insert(leaf.transform.translation[1]);
            zs.insert(leaf.transform.translation[2]);
            // Recording y and z in draw order makes two cycles differ if either the order or the
            // pairing of rows with columns differs.
            pairing.push_back(leaf.transform.translation[1]);
            pairing.push_back(leaf.transform.translation[2]);
            // The counter reads 5 after the cycle's first leaf and 0 after its sixth.
            EXPECT_EQ(contentState.leafCycleLeft, 5 - i);
        }
        EXPECT_EQ(ys, grid) << "cycle " << cycle;
        EXPECT_EQ(zs, grid) << "cycle " << cycle;
        EXPECT_TRUE(contentState.leafBagY.values.empty());
        EXPECT_TRUE(contentState.leafBagZ.values.empty());
        pairings.insert(pairing);
    }
    EXPECT_GT(pairings.size(), 1u); // the order is drawn anew every cycle
}

// A leaf is owed whenever the spawner's elapsed time is above zero after the frame's dt; each
// leaf takes 500-599 ms off it, and a frame makes at most one.
TEST(SpawnLeaf, PaysItsDebtOneLeafPerFrame)
{
    LeafScene scene(7);
    // The spawner is remade once currentTicks reads 1000, so the first draw at 1000 finds dt 0 and
    // leaves no debt.
    sceneState.currentTicks = 1000;
    SceneNode* spawner = nodeWithAnimation(spawnLeaf, 0, 0.0);
    std::swap(spawner, scene.spawner);
    deleteTree(spawner);

    drawFrame(*scene.spawner, 1000); // elapsed exactly 0
    EXPECT_TRUE(scene.spawner->children.empty());
    EXPECT_EQ(scene.spawnerAnimation().elapsed, 0.0);

    drawFrame(*scene.spawner, 3000); // one frame of 2000 ms
    EXPECT_EQ(scene.spawner->children.size(), 1u);
    double elapsed = scene.spawnerAnimation().elapsed;
    // 2000 ms less one leaf of 500 to 599 ms leaves 1401 to 1500.
    EXPECT_GE(elapsed, 2000.0 - 599.0);
    EXPECT_LE(elapsed, 2000.0 - 500.0);

    uint32_t ticks = 3000;
    size_t leaves = 1;
    // In frames of 1 ms, each frame makes exactly one leaf costing 500-599 for as long as one more
    // ms would make elapsed positive. From 1500 with 500 ms leaves this goes 1001, 502, 3, -496,
    // which is five leaves; from 1401 with 599 ms leaves it goes 803, 205, -393, which is four.
    while (elapsed + 1.0 > 0.0) {
        drawFrame(*scene.spawner, ++ticks);
        ++leaves;
        ASSERT_EQ(scene.spawner->children.size(), leaves);
        double now = scene.spawnerAnimation().elapsed;
        EXPECT_GE(elapsed + 1.0 - now, 500.0);
        EXPECT_LE(elapsed + 1.0 - now, 599.0);
        elapsed = now;
    }
    EXPECT_GE(leaves, 4u); // 2000 ms pays for four or five leaves of 500-599 ms
    EXPECT_LE(leaves, 5u);
    // The loop stopped when elapsed + 1 was no longer above zero, so this frame owes nothing.
    drawFrame(*scene.spawner, ++ticks); // debt paid: nothing more this frame
    EXPECT_EQ(scene.spawner->children.size(), leaves);
}

TEST(SpawnLeaf, ALeafDiesOnTheFirstFrameItsElapsedExceeds35Seconds)
{
    for (uint32_t step : {1u, 700u, 35000u}) {
        SCOPED_TRACE("frames of " + std::to_string(step) + " ms");
        LeafScene scene(5);
        // The draw at tick 1 gives dt 1, which owes one leaf; the leaf is made in that frame at
        // elapsed 0.
        drawFrame(*scene.spawner, 0);
        drawFrame(*scene.spawner, 1);
        ASSERT_EQ(scene.spawner->children.size(), 1u);
        SceneNode* leaf = scene.spawner->children[0];

        // Drawn on its own from here, so that no other leaf comes and goes.
        uint32_t ticks = 1;
        // Step until one more step would pass elapsed 35000: with 700 ms steps, 50 steps reach
        // tick 35001, at elapsed exactly 35000 and still alive.
        while (ticks + step <= 1 + 35000) {
            ticks += step;
            drawFrame(*leaf, ticks);
            ASSERT_FALSE(leaf->killRequested) << "at elapsed " << ticks - 1;
        }
        EXPECT_EQ(leaf->animator.animations[0].elapsed, static_cast<double>(ticks - 1));
        // One more ms puts elapsed at 35001, so the kill is requested then and the leaf is dead by
        // the next frame.
        drawFrame(*leaf, ticks + 1);
        EXPECT_TRUE(leaf->killRequested);
        drawFrame(*leaf, ticks + 2);
        EXPECT_TRUE(leaf->dead);
    }
}

TEST(SpawnLeaf, AboutSixtyFourLeavesAreAliveInSteadyState)
{
    LeafScene scene(2024);
    SceneNode root;
    addChild(root, scene.spawner);
    uint32_t ticks = 0;
    double aliveSum = 0.0;
    int samples = 0;
    for (int frame = 0; frame < 2400; ++frame) { // 120 s at 20 frames per second
        ticks += 50;
        drawFrame(root, ticks);
        // Sampling starts only after 60 s, past a whole 35 s lifetime, so the count is of a
        // settled population.
        if (ticks > 60000) {
            int alive = 0;
            for (const SceneNode* leaf : scene.spawner->children)
                alive += leaf->killRequested ? 0 : 1;
            aliveSum += alive;
            ++samples;
        }
    }
    // The spawner belongs to LeafScene, whose destructor frees it with deleteTree; root lets go of
    // it first.
    root.children.clear();
    double meanAlive = aliveSum / samples;
    // A leaf every 549.5 ms on average, each living 35000 ms, gives about 35000 / 549.5 ≈ 63.7
    // alive.
    EXPECT_GT(meanAlive, 61.0);
    EXPECT_LT(meanAlive, 67.0);
    // Dead leaves are deleted: nothing piles up under the spawner.
    EXPECT_LT(scene.spawner->children.size(), 70u);
}
