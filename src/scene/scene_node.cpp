// The scene tree and its traversal. drawNode places a node (its own transform, then its
// animator's offset), draws its meshes between the kBeforeOwnMeshes and kAfterOwnMeshes hook
// stages, deletes the children that reported themselves dead and draws the rest, each between
// the kBeforeChild and kAfterChild stages.
// Removal is driven by the traversal: kill raises a flag, a killed node passes it to each child
// just before drawing it and becomes dead once it has no children left, and its parent deletes
// it at its next draw. A subtree of height h is gone h + 2 frames after the kill is first seen.
#include "scene/scene_node.h"

#include "scene/scene_state.h"

#include <GL/gl.h>
#include <algorithm>

// The parts a node owns: the first meshCount entries of meshParts.
static size_t ownedPartCount(const SceneNode& node)
{
    return std::min(node.meshParts.size(), static_cast<size_t>(std::max(node.meshCount, 0)));
}

SceneNode::SceneNode()
{
    script.animator = &animator;
}

SceneNode::~SceneNode()
{
    for (const std::string& pack : modelPacks)
        releasePack(sceneState.resourceManager, pack);
    size_t parts = ownedPartCount(*this);
    for (size_t i = 0; i < parts; ++i)
        destroyMeshPart(meshParts[i]);
    // Children are not deleted here: a node is destroyed only after its children were removed.
}

void setPosition(SceneNode& node, double x, double y, double z)
{
    node.transform.translation[0] = x;
    node.transform.translation[1] = y;
    node.transform.translation[2] = z;
}

void setRotation(SceneNode& node, double ax, double ay, double az)
{
    node.transform.rotation[0] = ax;
    node.transform.rotation[1] = ay;
    node.transform.rotation[2] = az;
}

void setScale(SceneNode& node, double sx, double sy, double sz)
{
    node.transform.scale[0] = sx;
    node.transform.scale[1] = sy;
    node.transform.scale[2] = sz;
    node.transform.scaled = true;
}

void loadModel(SceneNode& node, const std::string& packName, const std::string& entryName)
{
    node.modelPacks.push_back(packName);
    std::vector<MeshPart*> parts = readModel(packName, entryName);
    node.meshParts.insert(node.meshParts.end(), parts.begin(), parts.end());
    node.meshCount += static_cast<int32_t>(parts.size());
    node.hasModel = true;
}

void addChild(SceneNode& node, SceneNode* child)
{
    if (child)
        node.children.push_back(child);
}

void addHook(SceneNode& node, NodeHookFn callback, int value)
{
    node.hooks.push_back(NodeHook{callback, value});
}

void kill(SceneNode& node)
{
    node.killRequested = true;
}

static void callHooks(SceneNode& node, HookStage stage)
{
    for (size_t i = 0; i < node.hooks.size(); ++i)
        if (node.hooks[i].callback)
            node.hooks[i].callback(stage, node.hooks[i].value);
}

static void drawMeshes(SceneNode& node)
{
    size_t parts = ownedPartCount(node);
    for (size_t i = 0; i < parts; ++i)
        if (node.meshParts[i])
            drawMeshPart(*node.meshParts[i]);
}

// The node's meshes at its scale.
static void drawOwnMeshes(SceneNode& node)
{
    if (isScaled(node.transform)) {
        glPushMatrix();
        applyScale(node.transform);
        glEnable(GL_NORMALIZE);
        drawMeshes(node);
        glDisable(GL_NORMALIZE);
        glPopMatrix();
    } else {
        drawMeshes(node);
    }
}

// Deletes every dead child in one pass; the others keep their order.
static void removeDeadChildren(SceneNode& node)
{
    size_t kept = 0;
    for (size_t i = 0; i < node.children.size(); ++i) {
        SceneNode* child = node.children[i];
        if (child->dead)
            delete child;
        else
            node.children[kept++] = child;
    }
    node.children.resize(kept);
}

void drawNode(SceneNode& node)
{
    sceneState.currentNode = &node;
    glPushMatrix();
    applyTransform(node.transform);
    if (!node.killRequested) {
        tickAnimator(node.animator);
        // A node killed by its own animation just now still draws itself this frame.
        if (node.hasModel) {
            callHooks(node, kBeforeOwnMeshes);
            if (!node.meshesReplaced)
                drawOwnMeshes(node);
            callHooks(node, kAfterOwnMeshes);
        }
    }
    removeDeadChildren(node);
    if (node.killRequested && node.children.empty()) {
        node.dead = true;
    } else {
        // The count is re-read each time: a child appended during the loop is drawn this frame.
        for (size_t i = 0; i < node.children.size(); ++i) {
            SceneNode* child = node.children[i];
            if (node.killRequested)
                child->killRequested = true;
            callHooks(node, kBeforeChild);
            drawNode(*child);
            callHooks(node, kAfterChild);
        }
    }
    glPopMatrix();
}

void depthTestOffHook(int stage, int)
{
    if (stage == kBeforeOwnMeshes || stage == kBeforeChild)
        glDisable(GL_DEPTH_TEST);
    else if (stage == kAfterOwnMeshes || stage == kAfterChild)
        glEnable(GL_DEPTH_TEST);
}

void killAfter(int)
{
    Animation* animation = sceneState.currentAnimation;
    if (animation && sceneState.currentNode && animation->elapsed > animation->p1)
        kill(*sceneState.currentNode);
}
