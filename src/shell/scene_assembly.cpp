#include "shell/scene_assembly.h"

#include "scene/scene_node.h"
#include "shell/app_state.h"

void buildScene(SceneAssembly&)
{
    appState.sceneRoot = new SceneNode;
    appState.overlayRoot = new SceneNode;
}

void setupLights() {}

void lightingOnHook(int, int) {}
