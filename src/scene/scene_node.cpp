// Placeholder until the scene graph lands: nodes with children, kill and dead only.
#include "scene/scene_node.h"

#include "shell/app_state.h"

#include <GL/gl.h>

SceneNode::SceneNode() { script.animator = &animator; }
SceneNode::~SceneNode() {}

void addChild(SceneNode& node, SceneNode* child)
{
    if (child)
        node.children.push_back(child);
}

void kill(SceneNode& node) { node.killRequested = true; }

void drawNode(SceneNode& node)
{
    appState.currentNode = &node;
    glPushMatrix();
    for (size_t i = 0; i < node.children.size();) {
        if (node.children[i]->dead) {
            delete node.children[i];
            node.children.erase(node.children.begin() + static_cast<long>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    if (node.killRequested && node.children.empty()) {
        node.dead = true;
    } else {
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (node.killRequested)
                node.children[i]->killRequested = true;
            drawNode(*node.children[i]);
        }
    }
    glPopMatrix();
}
