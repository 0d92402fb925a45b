// Placeholder until the scene graph lands.
#include "scene/mesh_part.h"

#include "shell/app_state.h"

void drawTransparent() { appState.transparentQueue.clear(); }
