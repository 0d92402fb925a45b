// The frame-rate read-out. Its endless animation counts every frame in contentState.frameCount
// and, whenever its elapsed time is above zero, takes 5000 ms off it and puts up the mean
// rate of the window (frames / 5) as up to three digit nodes without leading zeros. Each
// digit removes itself after 5000 ms, about when the next set appears. A rate above what
// three digits hold reads 999 rather than wrapping round to a small number. A frame that
// follows a stall (a pause the scene's clock did not pay back) begins a new window: the frames
// of the broken one are dropped, and the digits on show stay until the new window's read-out.
#include "content/frame_rate.h"

#include "content/content_state.h"
#include "scene/scene_node.h"
#include "scene/scene_state.h"

#include <string>

namespace {

constexpr const char* kUtilsPack = "utils.pak";
constexpr double kWindow = 5000.0; // ms between read-outs, and each digit's lifetime
constexpr int32_t kWindowSeconds = 5;
constexpr int32_t kHighestRate = 999;

void addDigit(SceneNode& readout, double x, int32_t digit)
{
    SceneNode* node = new SceneNode;
    setPosition(*node, x, 0.0, 0.0);
    addHook(*node, depthTestOffHook, 0);
    loadModel(*node, kUtilsPack, std::string(1, static_cast<char>('0' + digit)));
    addState(node->script);
    AnimationDesc removal;
    initDesc(removal, 1, true, 0);
    setMotion(removal, killAfter, kWindow, 0.0, 0.0);
    addAnimation(node->script, removal);
    enterState(node->script, 0);
    addChild(readout, node);
}

// The digits of the last read-out last as long as ones put up now would: until the read-out
// of a window that begins now. Each is ticked after this callback with the frame's step, which
// is taken off beforehand.
void keepDigitsForNewWindow(SceneNode& readout)
{
    const Animator& clock = readout.animator;
    double step = static_cast<double>(clock.currentTick - clock.previousTick);
    for (SceneNode* digit : readout.children) {
        for (Animation& animation : digit->animator.animations) {
            if (animation.callback == killAfter)
                animation.elapsed = -step;
        }
    }
}

} // namespace

void updateFrameRate(int)
{
    ++contentState.frameCount;
    Animation& animation = *sceneState.currentAnimation;
    if (sceneState.afterStall) {
        contentState.frameCount = 1;
        animation.elapsed = -kWindow;
        keepDigitsForNewWindow(*sceneState.currentNode);
        return;
    }
    if (!(animation.elapsed > 0.0))
        return;
    animation.elapsed -= kWindow;

    SceneNode& readout = *sceneState.currentNode;
    int32_t rate = contentState.frameCount / kWindowSeconds;
    if (rate > kHighestRate)
        rate = kHighestRate;
    addDigit(readout, 3.3, rate % 10);
    if (rate >= 10)
        addDigit(readout, 1.9, (rate / 10) % 10);
    if (rate >= 100)
        addDigit(readout, 0.5, (rate / 100) % 10);
    contentState.shownRate = rate;
    contentState.frameCount = 0;
}
