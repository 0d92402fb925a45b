/*
 * Adds one script state holding a single endless animation with zeroed motion parameters, and
 * enters it at once.
 */
#include "content/endless_state.h"

void startEndless(SceneNode& node, AnimationCallback callback, int32_t axis)
{
    addState(node.script);
    AnimationDesc desc;
    initDesc(desc, 1, true, 0);
    setAxisMotion(desc, callback, axis, 0.0, 0.0, 0.0);
    addAnimation(node.script, desc);
    enterState(node.script, 0);
}
