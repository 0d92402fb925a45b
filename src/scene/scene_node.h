// The scene tree. drawNode applies a node's transform, ticks its animator, draws its meshes
// between its hooks, deletes its dead children and draws the rest. kill only raises a flag:
// it spreads down the tree as the tree is drawn, and a parent deletes a child once the child
// reports itself dead, so a subtree is taken down leaves first over a few frames.
#pragma once

#include "scene/animation_script.h"
#include "scene/animator.h"
#include "scene/mesh_part.h"

#include <cstdint>
#include <string>
#include <vector>

// When a node calls its hooks: around its own meshes, and around each child it draws.
enum HookStage {
    kBeforeOwnMeshes = 1,
    kAfterOwnMeshes = 2,
    kBeforeChild = 3,
    kAfterChild = 4,
};
using NodeHookFn = void (*)(int stage, int value); // stage: a HookStage

struct NodeHook {
    NodeHookFn callback = nullptr;
    int value = 0;
};

struct SceneNode {
    Transform transform;
    Animator animator;
    AnimationScript script; // bound to animator at construction
    bool killRequested = false;
    bool dead = false;
    std::vector<NodeHook> hooks;
    std::vector<MeshPart*> meshParts; // owned
    std::vector<std::string> modelPacks;
    int32_t meshCount = 0;
    bool hasModel = false;
    bool meshesReplaced = false;      // set by a kBeforeOwnMeshes hook that drew the node's picture itself:
                                      // its meshes are skipped this frame
    std::vector<SceneNode*> children; // owned
    SceneNode();
    ~SceneNode(); // releases packs and mesh parts; children are not deleted
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
};

void setPosition(SceneNode& node, double x, double y, double z);
void setRotation(SceneNode& node, double ax, double ay, double az); // degrees
void setScale(SceneNode& node, double sx, double sy, double sz);
void loadModel(SceneNode& node, const std::string& packName, const std::string& entryName);
void addChild(SceneNode& node, SceneNode* child); // null does nothing
void addHook(SceneNode& node, NodeHookFn callback, int value);
void kill(SceneNode& node);
void drawNode(SceneNode& node);

void depthTestOffHook(int stage, int value); // depth test off around own meshes and each child
void killAfter(int value);                   // kills currentNode once elapsed > p1 ms
