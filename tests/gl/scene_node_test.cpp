// The scene traversal under a real GL context: kill propagation frame by frame, removal of dead
// children, children appended while the child loop runs, the order of hook stages, scale and
// GL_NORMALIZE, and applyTransform leaving the matrix alone for zero values.
#include "scene/scene_node.h"
#include "shell/app_state.h"
#include "support/gl_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string hookLog;

// Logs "<value><stage> " for every call.
void logHook(int stage, int value)
{
    hookLog += std::to_string(value) + std::to_string(stage) + " ";
}

std::vector<int> animationRuns; // per node tag: how often its animator ran an animation

void countRun(int value)
{
    animationRuns[static_cast<size_t>(value)]++;
}

SceneNode* makeNode(int tag, bool withModel)
{
    SceneNode* node = new SceneNode;
    node->hasModel = withModel; // a model of zero parts: hooks 1 and 2 run, nothing is drawn
    addHook(*node, logHook, tag);
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    setCallback(desc, countRun, tag);
    startAnimation(node->animator, desc);
    return node;
}

void drawFrame(SceneNode& root, uint32_t ticks)
{
    sceneState.currentTicks = ticks;
    hookLog.clear();
    glLoadIdentity();
    drawNode(root);
    drawTransparent();
}

} // namespace

TEST(SceneNode, KillTakesATwoLevelSubtreeDownLeavesFirst)
{
    GlTestWindow window;
    animationRuns.assign(4, 0);
    // root(0) -> child(1) -> grandchild(2); root -> leafChild(3)
    SceneNode* root = makeNode(0, true);
    SceneNode* child = makeNode(1, true);
    SceneNode* grandchild = makeNode(2, true);
    SceneNode* leafChild = makeNode(3, true);
    addChild(*child, grandchild);
    addChild(*root, child);
    addChild(*root, leafChild);

    drawFrame(*root, 10);
    EXPECT_EQ(animationRuns, (std::vector<int>{1, 1, 1, 1}));
    kill(*root);

    // Frame 1: nothing ticks or draws itself; the leaves of the subtree become dead.
    drawFrame(*root, 20);
    EXPECT_EQ(animationRuns, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(hookLog, "03 13 14 04 03 04 "); // only the stages around children run
    EXPECT_TRUE(grandchild->dead);
    EXPECT_TRUE(leafChild->dead);
    EXPECT_FALSE(child->dead);
    EXPECT_EQ(root->children.size(), 2u);

    // Frame 2: the dead leaves are deleted; the child, now without children, becomes dead.
    drawFrame(*root, 30);
    EXPECT_TRUE(child->children.empty());
    EXPECT_TRUE(child->dead);
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0], child);
    EXPECT_FALSE(root->dead);

    // Frame 3: the child is deleted and the root reports itself dead.
    drawFrame(*root, 40);
    EXPECT_TRUE(root->children.empty());
    EXPECT_TRUE(root->dead);
    EXPECT_EQ(hookLog, "");
    delete root;
}

TEST(SceneNode, DeadChildrenAreRemovedInOneCallKeepingTheOrder)
{
    GlTestWindow window;
    animationRuns.assign(6, 0);
    SceneNode* parent = makeNode(5, false);
    std::vector<SceneNode*> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(makeNode(i, false));
        addChild(*parent, kids.back());
    }
    addChild(*parent, nullptr); // ignored
    kids[1]->dead = true;
    kids[3]->dead = true;
    drawFrame(*parent, 10);
    EXPECT_EQ(parent->children, (std::vector<SceneNode*>{kids[0], kids[2], kids[4]}));
    EXPECT_EQ(animationRuns, (std::vector<int>{1, 0, 1, 0, 1, 1}));
    for (SceneNode* c : parent->children)
        delete c;
    parent->children.clear();
    delete parent;
}

namespace {
SceneNode* appendTarget = nullptr;
void appendSibling(int)
{
    addChild(*appendTarget, makeNode(2, true));
}
} // namespace

TEST(SceneNode, ChildAppendedDuringTheChildLoopIsDrawnInTheSameFrame)
{
    GlTestWindow window;
    animationRuns.assign(3, 0);
    SceneNode* parent = new SceneNode;
    SceneNode* first = makeNode(0, true);
    SceneNode* second = makeNode(1, true);
    AnimationDesc once;
    initDesc(once, 9, true, -1.0);
    setCallback(once, appendSibling, 0);
    startAnimation(first->animator, once);
    addChild(*parent, first);
    addChild(*parent, second);
    appendTarget = parent;

    drawFrame(*parent, 10);
    ASSERT_EQ(parent->children.size(), 3u);
    EXPECT_EQ(animationRuns, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(hookLog, "01 02 11 12 21 22 "); // the new node's own hooks ran this frame
    kill(*parent);
    for (int frame = 0; frame < 3 && !parent->dead; ++frame)
        drawFrame(*parent, 20);
    EXPECT_TRUE(parent->dead);
    delete parent;
}

TEST(SceneNode, HookStagesBracketOwnMeshesAndEachChild)
{
    GlTestWindow window;
    animationRuns.assign(10, 0);
    struct Case {
        bool withModel;
        const char* expected;
    };
    const Case cases[] = {
        {true, "71 81 72 82 73 83 74 84 73 83 74 84 "},
        {false, "73 83 74 84 73 83 74 84 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withModel ? "with a model" : "without a model");
        SceneNode node;
        node.hasModel = c.withModel;
        addHook(node, logHook, 7);
        addHook(node, logHook, 8);
        SceneNode* a = new SceneNode;
        SceneNode* b = new SceneNode;
        addChild(node, a);
        addChild(node, b);
        AnimationDesc desc;
        initDesc(desc, 1, true, 0.0);
        setCallback(desc, countRun, 9);
        startAnimation(node.animator, desc);
        int runsBefore = animationRuns[9];
        drawFrame(node, 10);
        EXPECT_EQ(hookLog, c.expected);
        EXPECT_EQ(animationRuns[9], runsBefore + 1); // the animator runs either way
        delete a;
        delete b;
        node.children.clear();
    }
}

TEST(SceneNode, DepthTestOffHookActsOnEveryStage)
{
    GlTestWindow window;
    const bool expected[] = {false, true, false, true};
    for (int stage = 1; stage <= 4; ++stage) {
        depthTestOffHook(stage, 0);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, expected[stage - 1]) << "stage " << stage;
    }
}

namespace {

// A hand-built transparent part over bytes of the test: drawMeshPart queues it and records the
// modelview matrix and GL_NORMALIZE of the moment, which shows how the node drew its meshes.
struct RecordingPart {
    unsigned char material[60] = {};
    MeshPart* part = new MeshPart; // owned by the node it is given to
    RecordingPart()
    {
        material[1] = 1; // transparent
        part->material = material;
    }
};

bool childSawNormalize = true;
double childModelview[16] = {};
void recordChildState(int)
{
    childSawNormalize = glIsEnabled(GL_NORMALIZE);
    glGetDoublev(GL_MODELVIEW_MATRIX, childModelview);
}

} // namespace

TEST(SceneNode, ScaleReachesOnlyTheNodesOwnMeshesWithNormalize)
{
    GlTestWindow window;
    RecordingPart recording;
    SceneNode node;
    setPosition(node, 1.0, 2.0, -30.0);
    setScale(node, 2.0, 2.0, 2.0);
    node.meshParts.push_back(recording.part);
    node.meshCount = 1;
    node.hasModel = true;
    SceneNode* child = new SceneNode;
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    setCallback(desc, recordChildState, 0);
    startAnimation(child->animator, desc);
    addChild(node, child);

    sceneState.currentTicks = 10;
    glLoadIdentity();
    drawNode(node);
    ASSERT_EQ(sceneState.transparentQueue.size(), 1u);
    EXPECT_TRUE(recording.part->savedNormalize);
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    const double* m = recording.part->savedModelview;
    EXPECT_DOUBLE_EQ(m[0], 2.0);
    EXPECT_DOUBLE_EQ(m[5], 2.0);
    EXPECT_DOUBLE_EQ(m[10], 2.0);
    EXPECT_DOUBLE_EQ(m[14], -30.0);

    EXPECT_FALSE(childSawNormalize);
    EXPECT_DOUBLE_EQ(childModelview[0], 1.0);
    EXPECT_DOUBLE_EQ(childModelview[10], 1.0);
    EXPECT_DOUBLE_EQ(childModelview[12], 1.0);
    EXPECT_DOUBLE_EQ(childModelview[13], 2.0);

    // Without a scale the meshes are drawn with GL_NORMALIZE left as it was.
    sceneState.transparentQueue.clear();
    node.transform.scaled = false;
    drawNode(node);
    EXPECT_FALSE(recording.part->savedNormalize);
    EXPECT_DOUBLE_EQ(recording.part->savedModelview[0], 1.0);
    sceneState.transparentQueue.clear();
    delete child;
    node.children.clear();
}

TEST(SceneNode, ApplyTransformLeavesTheMatrixUntouchedForZeroValues)
{
    GlTestWindow window;
    // An infinite scale on x turns the translation column into NaN under a translation by
    // zero, so the matrix only survives if no call was made.
    const double inf = std::numeric_limits<double>::infinity();
    const double start[16] = {inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, -5, 1};
    glLoadMatrixd(start);
    Transform zero;
    applyTransform(zero);
    double after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], start[i]) << "element " << i;

    // Non-zero values: translation first, then x, y, z rotations, each only where non-zero.
    Transform t;
    t.translation[1] = 4.0;
    t.rotation[2] = 90.0;
    glLoadIdentity();
    applyTransform(t);
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_NEAR(m[13], 4.0, 1e-6);
    EXPECT_NEAR(m[0], 0.0, 1e-6); // x axis turned onto y
    EXPECT_NEAR(m[1], 1.0, 1e-6);
    EXPECT_NEAR(m[10], 1.0, 1e-6); // z untouched
}

TEST(SceneNode, KillAfterKillsOnceElapsedExceedsTheDelay)
{
    GlTestWindow window;
    sceneState.currentTicks = 0;
    SceneNode* parent = new SceneNode;
    SceneNode* node = new SceneNode;
    AnimationDesc desc;
    initDesc(desc, 1, true, 0.0);
    setMotion(desc, killAfter, 3000.0, 0.0, 0.0);
    addState(node->script);
    addAnimation(node->script, desc);
    enterState(node->script, 0);
    addChild(*parent, node);

    drawFrame(*parent, 3000);
    EXPECT_FALSE(node->killRequested); // exactly 3000 ms is not more than 3000
    drawFrame(*parent, 3001);
    EXPECT_TRUE(node->killRequested);
    EXPECT_TRUE(node->dead); // no children: dead in the same call
    drawFrame(*parent, 3002);
    EXPECT_TRUE(parent->children.empty());
    delete parent;
}
