// The one process-wide record of the running program. Its members that are objects are
// declared in the order they must be built before the entry runs (packs, dynamic textures,
// the transparent queue, the random seed, the leaf containers, the installation directory)
// and so are destroyed in the reverse order at process exit. Everything runs on one thread.
#pragma once

#include "content/name_list.h"
#include "display/display.h"
#include "dyntex/dynamic_texture.h"
#include "resources/resource_manager.h"
#include "scene/animator.h"
#include "scene/mesh_part.h"
#include "shell/registry_string.h"
#include "shell/settings.h"

#include <cstdint>
#include <vector>

struct SceneNode;

// Seeds rand() once from the calendar time in seconds when it is constructed.
struct RandomSeed {
    RandomSeed();
};

struct AppState {
    ResourceManager resourceManager;
    DynamicTextureManager dynamicTextures;
    std::vector<MeshPart*> transparentQueue;   // parts deferred to the end of this frame
    RandomSeed randomSeed;
    NameList leafNames;
    ShuffleBag leafBagY;
    ShuffleBag leafBagZ;
    RegistryString installDir;                 // value "Path": the installation directory

    uint32_t currentTicks = 0;                 // SDL_GetTicks at the start of the frame, ms
    SceneNode* currentNode = nullptr;          // the node being drawn
    Animation* currentAnimation = nullptr;     // the animation whose callback runs
    Settings* settings = nullptr;              // owned
    Display* display = nullptr;                // owned
    SceneNode* sceneRoot = nullptr;            // owned: background and leaves
    SceneNode* overlayRoot = nullptr;          // owned: calendar, clock, frame rate
    int32_t leafCycleLeft = 0;
    int32_t lastShown[6] = {-1, -1, -1, -1, -1, -1}; // clock: the time field each slot last built
    int32_t lastCalendarDay = -1;              // calendar: the day of the last page built
    int32_t frameCount = 0;                    // frames since the last frame-rate read-out

    intptr_t previewParent = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    intptr_t previewWindow = 0;

    AppState();
};

extern AppState appState;

constexpr const char* kSettingsKey = "Software\\Tavrix\\Sylvara\\Settings";
