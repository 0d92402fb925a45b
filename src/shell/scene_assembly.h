// Builds the two scene trees once, between opening the display and the first frame:
// the 3D picture (random background, lit falling leaves) and the overlay (calendar, clock,
// frame-rate read-out as the settings choose, anchored to the screen's edges).
#pragma once

#include "content/name_list.h"
#include "shell/overlay_cache.h"

struct SceneNode;

// One overlay node and where it was last placed. The node is borrowed (owned by overlayRoot)
// and null when the settings leave the part out.
struct PlacedOverlay {
    SceneNode* node = nullptr;
    double anchor[3] = {0.0, 0.0, 0.0}; // the position placing gave it, scene units
    double scale = 1.0;                 // the uniform scale placing gave it
};

// What the full-screen mode keeps for the run besides AppState: the background names, and the
// nodes whose place and size follow the display's shape (borrowed, owned by the two roots).
struct SceneAssembly {
    NameList backgroundNames;
    const char* backgroundName = nullptr; // the model chosen (chooseBackground); null: not yet
    SceneNode* background = nullptr;
    SceneNode* spawner = nullptr;
    PlacedOverlay calendar;
    PlacedOverlay clock;
    PlacedOverlay frameRate;
    OverlayCache overlayCache; // what the frames draw the overlay from (appState.overlayCache)
};

// Chooses the run's background model (one random draw); buildScene does it first when it has not
// been done. Needs no display: the saver starts decoding the background's picture before it opens one.
void chooseBackground(SceneAssembly& assembly);
// Reads appState.settings and display; sets both roots, and appState.overlayCache to the assembly's.
void buildScene(SceneAssembly& assembly);
// Fits the background's cover, the leaves' start grid and the overlay's places to the display's
// projection as it now lies; the shell calls it after the window changed size.
void fitSceneToDisplay(SceneAssembly& assembly);
void setupLights();
void lightingOnHook(int stage, int value);
// Scales what an overlay node draws under it (stages kBeforeChild and kAfterChild) by value
// millionths, about the node's origin; the node's own model takes the same scale from its transform.
void overlayScaleHook(int stage, int value);
