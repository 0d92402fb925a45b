// A node's animation script: numbered states, each a list of descriptors to start, actions on
// animations already running (by id) and links into other nodes' scripts. Entering a state
// copies its descriptors into the animator, so a state can be entered again for fresh copies.
#include "scene/animation_script.h"

#include <cstddef>

static bool isState(const AnimationScript& script, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < script.stateEnabled.size();
}

int32_t addState(AnimationScript& script)
{
    int32_t index = static_cast<int32_t>(script.stateEnabled.size());
    script.stateEnabled.push_back(1);
    script.stateAnimations.emplace_back();
    script.stateActions.emplace_back();
    script.stateLinks.emplace_back();
    script.currentState = index;
    return index;
}

bool selectState(AnimationScript& script, int32_t index)
{
    // An index outside the states is refused like a disabled state.
    if (!isState(script, index) || script.stateEnabled[static_cast<size_t>(index)] != 1)
        return false;
    script.currentState = index;
    return true;
}

// Adding before any state exists has nowhere to go and is ignored.
void addAnimation(AnimationScript& script, const AnimationDesc& desc)
{
    if (isState(script, script.currentState))
        script.stateAnimations[static_cast<size_t>(script.currentState)].push_back(desc);
}

void addAction(AnimationScript& script, int32_t id, int32_t kind)
{
    if (isState(script, script.currentState))
        script.stateActions[static_cast<size_t>(script.currentState)].push_back(ScriptAction{id, kind});
}

void addLink(AnimationScript& script, AnimationScript* other, int32_t state)
{
    if (isState(script, script.currentState))
        script.stateLinks[static_cast<size_t>(script.currentState)].push_back(ScriptLink{other, state});
}

void enterState(AnimationScript& script, int32_t index)
{
    if (!isState(script, index) || script.stateEnabled[static_cast<size_t>(index)] == 0)
        return;
    size_t state = static_cast<size_t>(index);
    if (script.animator) {
        for (const AnimationDesc& desc : script.stateAnimations[state])
            startAnimation(*script.animator, desc);
        for (const ScriptAction& action : script.stateActions[state]) {
            switch (action.kind) {
            case 0:
                pauseById(*script.animator, action.id);
                break;
            case 1:
                resumeById(*script.animator, action.id);
                break;
            case 2:
                finishById(*script.animator, action.id);
                break;
            default:
                break;
            }
        }
    }
    // Links are entered depth first; the list is read by index in case a linked script is this one.
    for (size_t i = 0; i < script.stateLinks[state].size(); ++i) {
        ScriptLink link = script.stateLinks[state][i];
        if (link.script)
            enterState(*link.script, link.state);
    }
}
