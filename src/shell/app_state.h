// The shell's process-wide record: the installation directory, the settings, the display, the
// two scene roots and the preview window. The state the lower layers share lives beside their
// own code (scene/scene_state.h, content/content_state.h); app_state.cpp defines all three
// records in one translation unit, so they are built in a known order and destroyed in reverse.
#pragma once

#include "content/content_state.h"
#include "display/display.h"
#include "scene/scene_state.h"
#include "shell/background_cache.h"
#include "shell/registry_string.h"
#include "shell/scene_clock.h"
#include "shell/settings.h"

#include <cstdint>

struct OverlayCache;
struct SceneNode;

struct AppState {
    RegistryString installDir; // value "Path": the installation directory

    Settings* settings = nullptr;     // owned
    Display* display = nullptr;       // owned
    SceneNode* sceneRoot = nullptr;   // owned: background and leaves
    SceneNode* overlayRoot = nullptr; // owned: calendar, clock, frame rate
    // Borrowed: the scene assembly's pictures of the overlay (overlay_cache.h); null draws the
    // overlay as its layers.
    OverlayCache* overlayCache = nullptr;
    uint32_t displayOpenedAt = 0; // the monotonic clock as the display was opened, ms
    SceneClock sceneClock;        // the frames' time (currentTicks), from displayOpenedAt
    // The background's opaque model fills every pixel of the view, so a frame need not clear
    // the colour buffer while the scene is up (set by the scene assembly).
    bool backgroundCoversView = false;
    BackgroundCache backgroundCache; // the background's copy, for the frames after its first

    intptr_t previewParent = 0;
    int32_t previewWidth = 0;
    int32_t previewHeight = 0;
    intptr_t previewWindow = 0;

    AppState();
};

extern AppState appState;

constexpr const char* kSettingsKey = "Software\\Tavrix\\Sylvara\\Settings";
