// What the scene code shares while a frame is drawn: the caches of packs and dynamic textures,
// the queue of transparent parts, the frame's clock, and the cursor of the traversal (the node
// being drawn, the animation whose callback runs), through which hooks and animation callbacks
// find their context instead of taking it as arguments. One instance, sceneState, is defined
// with the other process-wide records in shell/app_state.cpp. Everything runs on one thread.
#pragma once

#include "dyntex/dynamic_texture.h"
#include "resources/resource_manager.h"
#include "scene/animator.h"

#include <cstdint>
#include <vector>

struct MeshPart;
struct SceneNode;

struct SceneState {
    ResourceManager resourceManager;         // the open packs; closes what is left at exit
    DynamicTextureManager dynamicTextures;   // the generated textures in use
    std::vector<MeshPart*> transparentQueue; // not owned: parts deferred to the end of this frame
    uint32_t currentTicks = 0;               // the scene's time at the start of the frame, ms
    bool afterStall = false;                 // this frame follows a stall (not paid back)
    // While set, opaque parts are queued as transparent ones are, to be drawn later in queue
    // order (the overlay's traversal, whose parts the shell draws after the scene).
    bool deferOpaqueParts = false;
    // While set, called with each part drawn at once (not queued), with its modelview current:
    // the shell notes where the scene has drawn over its background.
    void (*partDrawn)(const MeshPart& part) = nullptr;
    // Parts wholly outside the view are not handed to the driver (mesh_part.h); cleared, every
    // part is drawn, as a reference for the picture.
    bool skipPartsOutsideView = true;
    uint32_t partsLeftOut = 0;             // parts not drawn for lying outside the view, since the start
    SceneNode* currentNode = nullptr;      // not owned: the node being drawn
    Animation* currentAnimation = nullptr; // not owned: the animation whose callback runs
};

extern SceneState sceneState;
