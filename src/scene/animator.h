// Placement and timed animations. A node's animator resets its own transform every frame,
// lets each running animation's callback add to it from the time the animation has been
// running, and multiplies the result onto the modelview matrix: motion is recomputed from
// scratch each frame, never accumulated. Time comes only from the frame's currentTicks.
#pragma once

#include <cstdint>
#include <vector>

struct Transform {
    bool scaled = false;                     // set by a node's setScale, never cleared
    double translation[3] = {0.0, 0.0, 0.0}; // scene units
    double rotation[3] = {0.0, 0.0, 0.0};    // degrees about x, y, z
    double scale[3] = {1.0, 1.0, 1.0};
};

void resetTransform(Transform& t); // keeps scaled
void translateBy(Transform& t, double dx, double dy, double dz);
void rotateBy(Transform& t, double ax, double ay, double az);
void applyTransform(const Transform& t); // translate, then rotate x, y, z; skips zero values
void applyScale(const Transform& t);
inline bool isScaled(const Transform& t)
{
    return t.scaled;
}

using AnimationCallback = void (*)(int value); // finds its animation and node through sceneState

// One record serves as the descriptor and, once copied into an animator, as the animation.
struct AnimationDesc {
    Transform* target = nullptr; // the animator's transform, set when started
    double elapsed = 0.0;        // ms while running; content callbacks may take time off
    int32_t axis = 0;            // 0 x, 1 y, 2 z for motion; a kind selector for content
    int32_t tag = 0;
    double p1 = 0.0, p2 = 0.0, p3 = 0.0;
    AnimationCallback callback = nullptr;
    int32_t value = 0;
    int32_t id = 0;
    bool running = false;
    bool endless = false;
    bool finished = false;
    double duration = 0.0; // ms, when not endless; negative runs once
    double lifetime = 0.0; // ms while running
};
using Animation = AnimationDesc;

void initDesc(AnimationDesc& desc, int32_t id, bool running, double duration); // duration 0: endless
void setCallback(AnimationDesc& desc, AnimationCallback callback, int32_t value);
void setMotion(AnimationDesc& desc, AnimationCallback callback, double p1, double p2, double p3);
void setAxisMotion(AnimationDesc& desc, AnimationCallback callback, int32_t axis, double p1, double p2,
                   double p3);
void setAxisParamMotion(AnimationDesc& desc, AnimationCallback callback, int32_t axis, int32_t tag, double p1,
                        double p2, double p3);

struct Animator {
    uint32_t currentTick = 0; // currentTicks at the latest tick (at construction: then)
    uint32_t previousTick = 0;
    double timeScale = 1.0;
    Transform transform;
    std::vector<Animation> animations; // in start order
    Animator();                        // currentTick = sceneState.currentTicks
};

void startAnimation(Animator& animator, const AnimationDesc& desc);
void tickAnimator(Animator& animator); // advance all by the frame's dt, then applyTransform
void tickAnimation(Animation& animation, uint32_t dt);
void pauseById(Animator& animator, int32_t id);
void resumeById(Animator& animator, int32_t id);
void finishById(Animator& animator, int32_t id);

// Generic motion callbacks on currentAnimation's target (e = elapsed ms; sines in radians).
void sineTranslate(int value);   // translate along axis by p1 * sin(e * p2 / 1000 + p3)
void linearTranslate(int value); // translate along axis by e * p1 / 1000
void sineRotate(int value);      // rotate about axis by p1 * sin(e * p2 / 1000 + p3) degrees
void linearRotate(int value);    // rotate about axis by e * p1 / 1000 + p2 degrees
