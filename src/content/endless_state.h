// The content's usual way of giving a node its updater: a new script state holding one
// endless animation (axis as its kind or value), entered at once.
#pragma once

#include "scene/scene_node.h"

#include <cstdint>

void startEndless(SceneNode& node, AnimationCallback callback, int32_t axis);
