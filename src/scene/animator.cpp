// Placeholder until the scene graph lands.
#include "scene/animator.h"

#include "shell/app_state.h"

Animator::Animator() : currentTick(appState.currentTicks) {}
