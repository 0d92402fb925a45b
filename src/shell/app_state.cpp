// The three process-wide records are defined here, in one translation unit, because their
// order matters and C++ fixes it only within a file: objects here are built top to bottom
// before the entry runs (packs and dynamic textures, the transparent queue, the random seed,
// the leaf containers, then the installation directory read from the registry) and destroyed
// bottom to top at process exit, so nothing still in use is taken down before its users.
#include "shell/app_state.h"

AppState::AppState() : installDir(readRegistryString(kSettingsKey, "Path")) {}

SceneState sceneState;
ContentState contentState;
AppState appState;
