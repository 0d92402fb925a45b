/*
 * Tests the analog and digital clock scenes. ClockScene fixes the time on 1 December 2026, builds
 * the clock node and draws one frame, so the builder runs and each digital slot builds its first
 * digit. The analog clock is a dial plus three hands turned about z by turnClockHand. The digital
 * clock is a backing plus slots whose updateDigitSlot compares the time with
 * contentState.lastShown. On a change, a slot appends a new digit and marks the old one for
 * killing in the same frame, and a later frame deletes it.
 */
#include "content/clock.h"
#include "support/content_fixture.h"

#include <gtest/gtest.h>

using namespace content_fixture;

namespace {

struct ClockScene : ContentPacks {
    SceneNode* clock = nullptr;
    ClockScene(AnimationCallback builder, int32_t axis, int hour, int minute, int second)
    {
        setFakeTime(2026, 12, 1, hour, minute, second);
        clock = nodeWithAnimation(builder, axis, -1.0);
        drawFrame(*clock, 0);
    }
    ~ClockScene() { deleteTree(clock); }

    // Matches the first animation's callback and axis; null when the face has no such slot, as for
    // the AM/PM slot on the 24-hour face.
    SceneNode* slot(int32_t kind) const
    {
        for (SceneNode* child : clock->children)
            if (!child->animator.animations.empty() &&
                child->animator.animations[0].callback == &updateDigitSlot &&
                child->animator.animations[0].axis == kind)
                return child;
        return nullptr;
    }
    // What the slot shows now: the entry of its newest digit ("" for a digit without a model).
    std::string shown(int32_t kind) const
    {
        // "<no digit>" stays apart from "", which a built digit without a model gives.
        SceneNode* s = slot(kind);
        if (!s || s->children.empty())
            return "<no digit>";
        return entryOf(*s->children.back());
    }
};

bool hasDepthTestOffHook(const SceneNode& node)
{
    // Exactly one hook, and it must be depthTestOffHook.
    return node.hooks.size() == 1 && node.hooks[0].callback == &depthTestOffHook;
}

// Each hand may turn only about z; a turn about x or y fails the test.
double handAngle(const SceneNode& hand)
{
    EXPECT_EQ(hand.animator.transform.rotation[0], 0.0);
    EXPECT_EQ(hand.animator.transform.rotation[1], 0.0);
    return hand.animator.transform.rotation[2];
}

} // namespace

TEST(AnalogClock, BuildsTheDialAndThreeTurningHands)
{
    ClockScene scene(buildAnalogClock, 0, 3, 30, 15);
    SceneNode& clock = *scene.clock;
    EXPECT_EQ(clock.transform.translation[0], -9.3);
    EXPECT_EQ(clock.transform.translation[1], 9.0);
    EXPECT_EQ(clock.transform.translation[2], 0.0);
    // The builder has run once, so the clock's own animation is gone or finished.
    EXPECT_TRUE(clock.animator.animations.empty() || clock.animator.animations[0].finished);

    ASSERT_EQ(clock.children.size(), 4u);
    const char* entries[4] = {"ciferblat", "sec", "min", "chas"};
    for (int i = 0; i < 4; ++i) {
        const SceneNode& part = *clock.children[i];
        EXPECT_EQ(entryOf(part), entries[i]);
        EXPECT_EQ(part.modelPacks, std::vector<std::string>{"clock.pak"});
        EXPECT_TRUE(hasDepthTestOffHook(part)) << entries[i];
        for (double t : part.transform.translation)
            EXPECT_EQ(t, 0.0);
        if (i > 0) {
            ASSERT_EQ(part.animator.animations.size(), 1u);
            EXPECT_EQ(part.animator.animations[0].callback, &turnClockHand);
            // The hand's axis is its index among the children: 1 second, 2 minute, 3 hour.
            EXPECT_EQ(part.animator.animations[0].axis, i);
            EXPECT_TRUE(part.animator.animations[0].endless);
        }
    }
}

TEST(AnalogClock, HandAnglesFollowTheTime)
{
    struct Case {
        int hour, minute, second;
        double hourAngle, minuteAngle, secondAngle;
    };
    // Seconds and minutes turn -6 degrees each; hours turn -30 degrees plus -1 per two whole
    // minutes, e.g. 3:30 gives -90 - 15 = -105, and 15:59 gives -450 - 29 = -479. The minute hand
    // ignores seconds.
    const Case cases[] = {
        {3, 30, 15, -105.0, -180.0, -90.0},
        {15, 0, 0, -450.0, 0.0, 0.0},         // not reduced to 12 hours: the same direction as -90
        {15, 59, 59, -479.0, -354.0, -354.0}, // the hour hand moves one degree per two whole minutes
        {0, 1, 0, 0.0, -6.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second));
        ClockScene scene(buildAnalogClock, 0, c.hour, c.minute, c.second);
        ASSERT_EQ(scene.clock->children.size(), 4u);
        EXPECT_EQ(handAngle(*scene.clock->children[1]), c.secondAngle);
        EXPECT_EQ(handAngle(*scene.clock->children[2]), c.minuteAngle);
        EXPECT_EQ(handAngle(*scene.clock->children[3]), c.hourAngle);

        // The hands follow a later time in the next frame.
        setFakeTime(2026, 12, 1, 6, 0, 30);
        drawFrame(*scene.clock, 16);
        // 6:00:30 gives -180 for seconds, 0 for minutes and -180 for hours.
        EXPECT_EQ(handAngle(*scene.clock->children[1]), -180.0);
        EXPECT_EQ(handAngle(*scene.clock->children[2]), 0.0);
        EXPECT_EQ(handAngle(*scene.clock->children[3]), -180.0);
    }
}

TEST(DigitalClock, BuildsTheBackingAndTheSlotsOfEachReading)
{
    struct Case {
        int32_t axis;
        const char* backing;
        double clockX;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        {0, "podlozka_am", -10.0 - 5.186, {8, 6, 7, 5, 3, 4}},
        {1, "podlozka", -10.0, {1, 2, 5, 3, 4}},
        {7, "podlozka", -10.0, {1, 2, 5, 3, 4}}, // any axis but 0 reads 24 hours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        ClockScene scene(buildDigitalClock, c.axis, 10, 0, 0);
        SceneNode& clock = *scene.clock;
        // The expected x is a computed sum, so it is compared within rounding.
        EXPECT_DOUBLE_EQ(clock.transform.translation[0], c.clockX);
        EXPECT_EQ(clock.transform.translation[1], 1.0);
        ASSERT_EQ(clock.children.size(), c.kinds.size() + 1);
        EXPECT_EQ(entryOf(*clock.children[0]), c.backing);
        EXPECT_TRUE(hasDepthTestOffHook(*clock.children[0]));
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const SceneNode& slot = *clock.children[i + 1];
            EXPECT_FALSE(slot.hasModel);
            EXPECT_TRUE(hasDepthTestOffHook(slot));
            ASSERT_EQ(slot.animator.animations.size(), 1u);
            EXPECT_EQ(slot.animator.animations[0].callback, &updateDigitSlot);
            EXPECT_EQ(slot.animator.animations[0].axis, c.kinds[i]);
            double x = slot.transform.translation[0];
            // Kinds 1 and 6 share a position, as do 2 and 7: the same hour places on the two
            // faces.
            switch (c.kinds[i]) {
            case 8:
                EXPECT_EQ(x, 11.432);
                break;
            case 1:
            case 6:
                EXPECT_EQ(x, -6.483);
                break;
            case 2:
            case 7:
                EXPECT_EQ(x, -2.498);
                break;
            case 5:
                EXPECT_EQ(x, 0.0);
                break;
            case 3:
                EXPECT_EQ(x, 2.523);
                break;
            case 4:
                EXPECT_EQ(x, 6.466);
                break;
            }
            // Each slot built its digit in the frame the face was built.
            ASSERT_EQ(slot.children.size(), 1u);
            EXPECT_TRUE(slot.children[0]->hooks.empty());
            EXPECT_EQ(slot.children[0]->transform.translation[0], 0.0);
        }
    }
}

TEST(DigitalClock, ReadingsOfBothFaces)
{
    struct Case {
        int32_t axis; // 0: 12-hour, 1: 24-hour
        int hour, minute;
        const char* hourTens;
        const char* hourUnits;
        const char* minuteTens;
        const char* minuteUnits;
        const char* sign; // 12-hour only
    };
    // A blank hour tens digit ("") appears for hours 1 to 9 on both faces, but 0:05 on 24 hours
    // shows "0". The 12-hour face reads 0 as 12 am and 13 as 1 pm.
    const Case cases[] = {
        {1, 0, 5, "0", "0", "0", "5", nullptr},  {1, 9, 7, "", "9", "0", "7", nullptr},
        {1, 10, 0, "1", "0", "0", "0", nullptr}, {1, 23, 59, "2", "3", "5", "9", nullptr},
        {0, 0, 30, "1", "2", "3", "0", "am"},    {0, 9, 7, "", "9", "0", "7", "am"},
        {0, 11, 45, "1", "1", "4", "5", "am"},   {0, 12, 0, "1", "2", "0", "0", "pm"},
        {0, 13, 5, "", "1", "0", "5", "pm"},     {0, 23, 59, "1", "1", "5", "9", "pm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.axis ? "24-hour " : "12-hour ") + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        ClockScene scene(buildDigitalClock, c.axis, c.hour, c.minute, 0);
        bool twelve = c.axis == 0;
        EXPECT_EQ(scene.shown(twelve ? kSlotHourTens12 : kSlotHourTens24), c.hourTens);
        EXPECT_EQ(scene.shown(twelve ? kSlotHourUnits12 : kSlotHourUnits24), c.hourUnits);
        EXPECT_EQ(scene.shown(kSlotMinuteTens), c.minuteTens);
        EXPECT_EQ(scene.shown(kSlotMinuteUnits), c.minuteUnits);
        if (twelve)
            EXPECT_EQ(scene.shown(kSlotAmPm), c.sign);
        else
            EXPECT_EQ(scene.slot(kSlotAmPm), nullptr);

        // Every digit carries the field it compares and the value it was built for.
        const int32_t kinds[] = {twelve ? kSlotHourTens12 : kSlotHourTens24,
                                 twelve ? kSlotHourUnits12 : kSlotHourUnits24, kSlotMinuteTens,
                                 kSlotMinuteUnits};
        // On the 12-hour face both hour digits compare field 1; on the 24-hour face the units
        // compare field 2.
        const int32_t expectedAxis[] = {1, twelve ? 1 : 2, 3, 4};
        // The tag is the whole hour or minute the digit was built for, not the digit.
        const int32_t expectedTag[] = {c.hour, c.hour, c.minute, c.minute};
        for (int i = 0; i < 4; ++i) {
            const Animation& expiry = scene.slot(kinds[i])->children.back()->animator.animations.at(0);
            EXPECT_EQ(expiry.callback, &expireDigit);
            EXPECT_EQ(expiry.axis, expectedAxis[i]);
            EXPECT_EQ(expiry.tag, expectedTag[i]);
        }
        EXPECT_EQ(contentState.lastShown[kShownHourTens], c.hour);
        EXPECT_EQ(contentState.lastShown[kShownMinuteUnits], c.minute);
    }
}

TEST(DigitalClock, TheColonShowsDuringOddSeconds)
{
    // Second 1 is odd, so the colon is the "dot" entry; second 2 gives a digit without a model.
    ClockScene scene(buildDigitalClock, 1, 10, 0, 1);
    EXPECT_EQ(scene.shown(kSlotColon), "dot");
    setFakeTime(2026, 12, 1, 10, 0, 2);
    drawFrame(*scene.clock, 1000);
    EXPECT_EQ(scene.shown(kSlotColon), "");
    SceneNode* colon = scene.slot(kSlotColon);
    ASSERT_EQ(colon->children.size(), 2u);
    EXPECT_TRUE(colon->children[0]->killRequested); // the stale dot went in the same frame
    EXPECT_TRUE(colon->children[1]->animator.animations.at(0).tag == 2);
    setFakeTime(2026, 12, 1, 10, 0, 3);
    drawFrame(*scene.clock, 2000);
    EXPECT_EQ(scene.shown(kSlotColon), "dot");
    // The slot still holds two children: the killed dot was deleted, and the blank digit was just
    // killed.
    EXPECT_EQ(colon->children.size(), 2u); // the dead dot was deleted, the blank one is dying
}

TEST(DigitalClock, AMinuteChangeRebuildsBothMinuteSlotsAndNoHourSlot)
{
    ClockScene scene(buildDigitalClock, 1, 10, 10, 15);
    setFakeTime(2026, 12, 1, 10, 11, 15);
    drawFrame(*scene.clock, 1000);
    for (int32_t kind : {kSlotMinuteTens, kSlotMinuteUnits}) {
        SceneNode* slot = scene.slot(kind);
        // The tens digit "1" is unchanged from 10 to 11, yet its slot rebuilds, because digits are
        // tagged with the whole minute.
        ASSERT_EQ(slot->children.size(), 2u) << kind;
        EXPECT_TRUE(slot->children[0]->killRequested);
        EXPECT_FALSE(slot->children[1]->killRequested);
    }
    EXPECT_EQ(scene.shown(kSlotMinuteTens), "1");
    EXPECT_EQ(scene.shown(kSlotMinuteUnits), "1");
    for (int32_t kind : {kSlotHourTens24, kSlotHourUnits24, kSlotColon}) {
        SceneNode* slot = scene.slot(kind);
        ASSERT_EQ(slot->children.size(), 1u) << kind;
        EXPECT_FALSE(slot->children[0]->killRequested);
    }
    drawFrame(*scene.clock, 1016); // the stale digits are deleted
    EXPECT_EQ(scene.slot(kSlotMinuteTens)->children.size(), 1u);
    EXPECT_EQ(scene.slot(kSlotMinuteUnits)->children.size(), 1u);
}

TEST(DigitalClock, AnHourChangeRebuildsTheHourSlotsAndTheSign)
{
    ClockScene scene(buildDigitalClock, 0, 11, 30, 20);
    EXPECT_EQ(scene.shown(kSlotAmPm), "am");
    setFakeTime(2026, 12, 1, 12, 30, 20);
    drawFrame(*scene.clock, 1000);
    // 11 to 12 flips am to pm and rebuilds the hour tens, though "1" stays "1".
    for (int32_t kind : {kSlotHourTens12, kSlotHourUnits12, kSlotAmPm}) {
        SceneNode* slot = scene.slot(kind);
        ASSERT_EQ(slot->children.size(), 2u) << kind;
        EXPECT_TRUE(slot->children[0]->killRequested);
    }
    EXPECT_EQ(scene.shown(kSlotHourTens12), "1");
    EXPECT_EQ(scene.shown(kSlotHourUnits12), "2");
    EXPECT_EQ(scene.shown(kSlotAmPm), "pm");
    for (int32_t kind : {kSlotMinuteTens, kSlotMinuteUnits, kSlotColon})
        EXPECT_EQ(scene.slot(kind)->children.size(), 1u) << kind;
}

TEST(DigitalClock, OddSlotKindsDoNothing)
{
    ContentPacks packs;
    setFakeTime(2026, 12, 1, 10, 0, 0);
    // Kinds outside the face's range build nothing and leave every lastShown entry at -1.
    for (int32_t kind : {0, 9, -1}) {
        SceneNode* slot = nodeWithAnimation(updateDigitSlot, kind, 0.0);
        drawFrame(*slot, 0);
        EXPECT_TRUE(slot->children.empty()) << kind;
        deleteTree(slot);
    }
    for (int32_t shown : contentState.lastShown)
        EXPECT_EQ(shown, -1);
}
