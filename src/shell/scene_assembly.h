// Builds the two scene trees once, between opening the display and the first frame:
// the 3D picture (random background, lit falling leaves) and the overlay (calendar, clock,
// frame-rate read-out as the settings choose, anchored to the screen's edges).
#pragma once

#include "content/name_list.h"

// What the full-screen mode keeps for the run besides AppState: the background names.
struct SceneAssembly {
    NameList backgroundNames;
};

void buildScene(SceneAssembly& assembly);  // reads appState.settings and display; sets both roots
void setupLights();
void lightingOnHook(int stage, int value);
// Scales what an overlay node draws under it (stages 3 and 4) by value millionths, about the
// node's origin; the node's own model takes the same scale from its transform.
void overlayScaleHook(int stage, int value);
