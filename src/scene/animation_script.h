// A node's numbered states. Entering a state starts fresh copies of its descriptors on the
// node's animator, applies its pause/resume/finish actions by id, then enters its linked
// states of other scripts, depth first.
#pragma once

#include "scene/animator.h"

#include <cstdint>
#include <vector>

struct ScriptAction {
    int32_t id = 0;
    int32_t kind = 0; // 0 pause, 1 resume, 2 finish; others do nothing
};

struct AnimationScript;
struct ScriptLink {
    AnimationScript* script = nullptr; // not owned
    int32_t state = 0;
};

struct AnimationScript {
    int32_t currentState = 0;
    std::vector<int32_t> stateEnabled;
    std::vector<std::vector<AnimationDesc>> stateAnimations;
    std::vector<std::vector<ScriptAction>> stateActions;
    std::vector<std::vector<ScriptLink>> stateLinks;
    Animator* animator = nullptr; // the node's animator
};

int32_t addState(AnimationScript& script); // returns the new state's index
bool selectState(AnimationScript& script, int32_t index);
void addAnimation(AnimationScript& script, const AnimationDesc& desc);
void addAction(AnimationScript& script, int32_t id, int32_t kind);
void addLink(AnimationScript& script, AnimationScript* other, int32_t state);
void enterState(AnimationScript& script, int32_t index);
