// The content's usual way of giving a node its updater: a new script state holding one
// animation (axis as its kind or value), entered at once.
#pragma once

#include "scene/scene_node.h"

#include <cstdint>

// duration in ms as initDesc takes it: 0 endless, negative runs once.
void startSingleAnimation(SceneNode& node, double duration, AnimationCallback callback, int32_t axis);
void startEndless(SceneNode& node, AnimationCallback callback, int32_t axis); // duration 0
