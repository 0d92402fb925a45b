// Transforms and the animator. Each frame an animator measures the time since its previous
// tick from the frame's currentTicks, resets its own transform, advances every running
// animation by that time and calls its callback, which adds an offset to the transform computed
// from the animation's elapsed time. Finished animations are dropped at the following tick, so
// a callback always runs in the tick in which its animation finishes. The list is walked by
// index with its length re-read, so animations started by a callback are ticked in the same loop.
#include "scene/animator.h"

#include "scene/scene_state.h"

#include <GL/gl.h>
#include <cmath>

void resetTransform(Transform& t)
{
    for (int i = 0; i < 3; ++i) {
        t.translation[i] = 0.0;
        t.rotation[i] = 0.0;
        t.scale[i] = 1.0;
    }
}

void translateBy(Transform& t, double dx, double dy, double dz)
{
    t.translation[0] += dx;
    t.translation[1] += dy;
    t.translation[2] += dz;
}

void rotateBy(Transform& t, double ax, double ay, double az)
{
    t.rotation[0] += ax;
    t.rotation[1] += ay;
    t.rotation[2] += az;
}

void applyTransform(const Transform& t)
{
    if (t.translation[0] != 0.0 || t.translation[1] != 0.0 || t.translation[2] != 0.0)
        glTranslatef(static_cast<GLfloat>(t.translation[0]), static_cast<GLfloat>(t.translation[1]),
                     static_cast<GLfloat>(t.translation[2]));
    if (t.rotation[0] != 0.0)
        glRotatef(static_cast<GLfloat>(t.rotation[0]), 1.0f, 0.0f, 0.0f);
    if (t.rotation[1] != 0.0)
        glRotatef(static_cast<GLfloat>(t.rotation[1]), 0.0f, 1.0f, 0.0f);
    if (t.rotation[2] != 0.0)
        glRotatef(static_cast<GLfloat>(t.rotation[2]), 0.0f, 0.0f, 1.0f);
}

void applyScale(const Transform& t)
{
    glScaled(t.scale[0], t.scale[1], t.scale[2]);
}

void initDesc(AnimationDesc& desc, int32_t id, bool running, double duration)
{
    desc.id = id;
    desc.running = running;
    if (duration == 0.0) {
        desc.endless = true;
    } else {
        desc.duration = duration;
        desc.endless = false;
    }
    desc.finished = false;
    desc.elapsed = 0.0;
    desc.lifetime = 0.0;
}

void setCallback(AnimationDesc& desc, AnimationCallback callback, int32_t value)
{
    desc.callback = callback;
    desc.value = value;
}

void setMotion(AnimationDesc& desc, AnimationCallback callback, double p1, double p2, double p3)
{
    desc.callback = callback;
    desc.p1 = p1;
    desc.p2 = p2;
    desc.p3 = p3;
    desc.value = 0;
}

void setAxisMotion(AnimationDesc& desc, AnimationCallback callback, int32_t axis, double p1, double p2,
                   double p3)
{
    setMotion(desc, callback, p1, p2, p3);
    desc.axis = axis;
}

void setAxisParamMotion(AnimationDesc& desc, AnimationCallback callback, int32_t axis, int32_t tag, double p1,
                        double p2, double p3)
{
    setAxisMotion(desc, callback, axis, p1, p2, p3);
    desc.tag = tag;
}

Animator::Animator() : currentTick(sceneState.currentTicks) {}

void startAnimation(Animator& animator, const AnimationDesc& desc)
{
    animator.animations.push_back(desc);
    animator.animations.back().target = &animator.transform;
}

// The scaled tick difference, truncated toward zero, keeping its low 32 bits.
static uint32_t scaledDelta(uint32_t ticks, double timeScale)
{
    double scaled = std::trunc(static_cast<double>(ticks) * timeScale);
    if (!std::isfinite(scaled))
        return 0;
    double low = std::fmod(scaled, 4294967296.0);
    if (low < 0.0)
        low += 4294967296.0;
    return static_cast<uint32_t>(low);
}

void tickAnimator(Animator& animator)
{
    animator.previousTick = animator.currentTick;
    animator.currentTick = sceneState.currentTicks;
    resetTransform(animator.transform);
    // Unsigned subtraction survives the 49-day wrap of the tick counter.
    uint32_t dt = scaledDelta(animator.currentTick - animator.previousTick, animator.timeScale);
    for (size_t i = 0; i < animator.animations.size();) {
        if (animator.animations[i].finished) {
            animator.animations.erase(animator.animations.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        tickAnimation(animator.animations[i], dt);
        ++i;
    }
    applyTransform(animator.transform);
}

void tickAnimation(Animation& animation, uint32_t dt)
{
    if (!animation.running)
        return;
    animation.lifetime += dt;
    if (!animation.endless && !(animation.duration > animation.lifetime))
        animation.finished = true;
    animation.elapsed += dt;
    sceneState.currentAnimation = &animation;
    if (animation.callback)
        animation.callback(animation.value);
}

void pauseById(Animator& animator, int32_t id)
{
    for (Animation& animation : animator.animations)
        if (animation.id == id)
            animation.running = false;
}

void resumeById(Animator& animator, int32_t id)
{
    for (Animation& animation : animator.animations)
        if (animation.id == id)
            animation.running = true;
}

void finishById(Animator& animator, int32_t id)
{
    for (Animation& animation : animator.animations)
        if (animation.id == id)
            animation.finished = true;
}

// The amount goes into the component named by axis; any other axis does nothing.
static void addAlongAxis(double amount, bool rotate)
{
    Animation* animation = sceneState.currentAnimation;
    if (!animation || !animation->target || animation->axis < 0 || animation->axis > 2)
        return;
    double v[3] = {0.0, 0.0, 0.0};
    v[animation->axis] = amount;
    if (rotate)
        rotateBy(*animation->target, v[0], v[1], v[2]);
    else
        translateBy(*animation->target, v[0], v[1], v[2]);
}

static double sineAmount(const Animation& a)
{
    return a.p1 * std::sin(a.elapsed * a.p2 / 1000.0 + a.p3);
}

void sineTranslate(int)
{
    if (Animation* a = sceneState.currentAnimation)
        addAlongAxis(sineAmount(*a), false);
}

void linearTranslate(int)
{
    if (Animation* a = sceneState.currentAnimation)
        addAlongAxis(a->elapsed * a->p1 / 1000.0, false);
}

void sineRotate(int)
{
    if (Animation* a = sceneState.currentAnimation)
        addAlongAxis(sineAmount(*a), true);
}

void linearRotate(int)
{
    if (Animation* a = sceneState.currentAnimation)
        addAlongAxis(a->elapsed * a->p1 / 1000.0 + a->p2, true);
}
