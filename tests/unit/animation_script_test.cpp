// Animation scripts: state numbering, where descriptors go, actions on the state's own ids and
// the depth-first order of links.
#include "scene/animation_script.h"

#include <gtest/gtest.h>

namespace {

AnimationDesc descWith(int32_t id, int32_t tag)
{
    AnimationDesc desc;
    initDesc(desc, id, true, 0.0);
    desc.tag = tag;
    return desc;
}

std::vector<int32_t> tagsOn(const Animator& animator)
{
    std::vector<int32_t> tags;
    for (const Animation& a : animator.animations)
        tags.push_back(a.tag);
    return tags;
}

} // namespace

TEST(AnimationScript, StatesAreNumberedAndCurrentStateReceivesAdditions)
{
    Animator animator;
    AnimationScript script;
    script.animator = &animator;
    EXPECT_EQ(addState(script), 0);
    addAnimation(script, descWith(1, 10));
    EXPECT_EQ(addState(script), 1);
    addAnimation(script, descWith(1, 20));
    addAnimation(script, descWith(1, 21));
    ASSERT_EQ(script.stateAnimations.size(), 2u);
    EXPECT_EQ(script.stateAnimations[0].size(), 1u);
    EXPECT_EQ(script.stateAnimations[1].size(), 2u);

    EXPECT_TRUE(selectState(script, 0));
    addAnimation(script, descWith(1, 11));
    addAction(script, 5, 1);
    EXPECT_EQ(script.currentState, 0);
    EXPECT_EQ(script.stateAnimations[0].size(), 2u);
    EXPECT_EQ(script.stateActions[0].size(), 1u);
    EXPECT_TRUE(script.stateActions[1].empty());

    EXPECT_FALSE(selectState(script, 2)); // no such state
    EXPECT_FALSE(selectState(script, -1));
    script.stateEnabled[1] = 0;
    EXPECT_FALSE(selectState(script, 1)); // disabled
    EXPECT_EQ(script.currentState, 0);

    enterState(script, 1); // disabled: nothing starts
    enterState(script, 7); // no such state: nothing starts
    EXPECT_TRUE(animator.animations.empty());
    enterState(script, 0);
    enterState(script, 0); // twice: two copies of each
    EXPECT_EQ(tagsOn(animator), (std::vector<int32_t>{10, 11, 10, 11}));
    EXPECT_EQ(animator.animations[0].target, &animator.transform);
}

TEST(AnimationScript, ActionsApplyToTheStatesOwnAnimations)
{
    Animator animator;
    AnimationScript script;
    script.animator = &animator;
    AnimationDesc running = descWith(3, 0);
    startAnimation(animator, running); // already running before the state is entered
    addState(script);
    addAnimation(script, descWith(7, 1));
    addAnimation(script, descWith(7, 2));
    addAction(script, 7, 0); // pause
    addAction(script, 3, 2); // finish
    addAction(script, 3, 9); // unknown kind: nothing
    enterState(script, 0);

    ASSERT_EQ(animator.animations.size(), 3u);
    EXPECT_TRUE(animator.animations[0].finished);
    EXPECT_FALSE(animator.animations[1].running);
    EXPECT_FALSE(animator.animations[2].running);

    addState(script);
    addAction(script, 7, 1); // resume
    enterState(script, 1);
    EXPECT_TRUE(animator.animations[1].running);
    EXPECT_TRUE(animator.animations[2].running);
}

TEST(AnimationScript, LinksAreEnteredDepthFirstAfterActions)
{
    // All four scripts start onto one animator so the order of starts can be read back.
    Animator shared;
    AnimationScript a, b, c, d;
    for (AnimationScript* s : {&a, &b, &c, &d})
        s->animator = &shared;
    addState(d);
    addAnimation(d, descWith(7, 4));
    addState(c);
    addAnimation(c, descWith(7, 3));
    addState(b);
    addState(b); // b's state 1 is the linked one
    addAnimation(b, descWith(7, 2));
    addLink(b, &d, 0);
    addState(a);
    addAnimation(a, descWith(7, 1));
    addAction(a, 7, 0); // pauses a's own animation only: links come after
    addLink(a, &b, 1);
    addLink(a, &c, 0);
    addState(a); // an empty state changes nothing
    enterState(a, 1);
    EXPECT_TRUE(shared.animations.empty());

    enterState(a, 0);
    EXPECT_EQ(tagsOn(shared), (std::vector<int32_t>{1, 2, 4, 3}));
    EXPECT_FALSE(shared.animations[0].running);
    EXPECT_TRUE(shared.animations[1].running);
    EXPECT_TRUE(shared.animations[3].running);
}
