// Builds the two scene trees once, between opening the display and the first frame:
// the 3D picture (random background, lit falling leaves) and the overlay (calendar, clock,
// frame-rate read-out as the settings choose, anchored to the screen's edges).
#pragma once

#include "content/name_list.h"

struct SceneNode;

// What the full-screen mode keeps for the run besides AppState: the background names and the
// overlay nodes anchored to the screen's corners (borrowed: owned by overlayRoot; null when the
// settings leave the part out).
struct SceneAssembly {
    NameList backgroundNames;
    SceneNode* calendar = nullptr;
    SceneNode* clock = nullptr;
    SceneNode* frameRate = nullptr;
};

void buildScene(SceneAssembly& assembly);  // reads appState.settings and display; sets both roots
// Places the overlay nodes on the view's edges as the display's projection now lies; buildScene
// calls it, and the shell again after the window changed size.
void anchorOverlay(const SceneAssembly& assembly);
void setupLights();
void lightingOnHook(int stage, int value);
