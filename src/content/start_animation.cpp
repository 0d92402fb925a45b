/*
 * Gives a node a new script state holding one animation with zeroed motion parameters, then enters
 * it at once.
 */
#include "content/start_animation.h"

void startSingleAnimation(SceneNode& node, double duration, AnimationCallback callback, int32_t axis)
{
    addState(node.script);
    AnimationDesc desc;
    initDesc(desc, 1, true, duration);
    setAxisMotion(desc, callback, axis, 0.0, 0.0, 0.0);
    addAnimation(node.script, desc);
    enterState(node.script, 0);
}

void startEndless(SceneNode& node, AnimationCallback callback, int32_t axis)
{
    // Passing duration 0 makes the endless case the same single-animation setup.
    startSingleAnimation(node, 0.0, callback, axis);
}
