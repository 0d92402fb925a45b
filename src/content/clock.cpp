// The clock. The builders run once, in the clock node's first frame, and put the face's parts
// under it; every part then keeps itself current from the local time it reads each frame.
// A hand sets its animator's rotation from the time. A digital slot remembers in
// contentState.lastShown the value of the field it watches; when the field changes it builds a
// new digit node tagged with that value, and the old digit, drawn after the slot's animations
// have run, sees that the time no longer matches its tag and kills itself in the same frame.
#include "content/clock.h"
#include "content/start_animation.h"

#include "content/content_state.h"
#include "content/local_time.h"
#include "scene/scene_node.h"
#include "scene/scene_state.h"

#include <string>

namespace {

constexpr const char* kClockPack = "clock.pak";

struct DigitalSlot {
    double x;
    int32_t kind12; // 0: the slot does not exist on the 12-hour face
    int32_t kind24; // 0: the slot does not exist on the 24-hour face
};

const DigitalSlot kDigitalSlots[] = {
    {11.432, kSlotAmPm, 0},
    {-6.483, kSlotHourTens12, kSlotHourTens24},
    {-2.498, kSlotHourUnits12, kSlotHourUnits24},
    {0.0, kSlotColon, kSlotColon},
    {2.523, kSlotMinuteTens, kSlotMinuteTens},
    {6.466, kSlotMinuteUnits, kSlotMinuteUnits},
};

// The lastShown entry and the watched time field of a slot kind (1-8).
int32_t shownEntryOf(int32_t kind)
{
    switch (kind) {
    case kSlotHourTens24:
    case kSlotHourTens12:
        return kShownHourTens;
    case kSlotHourUnits24:
    case kSlotHourUnits12:
        return kShownHourUnits;
    case kSlotMinuteTens:
        return kShownMinuteTens;
    case kSlotMinuteUnits:
        return kShownMinuteUnits;
    case kSlotColon:
        return kShownSeconds;
    default:
        return kShownAmPm;
    }
}

int32_t watchedFieldOf(int32_t kind, const std::tm& time)
{
    if (kind == kSlotMinuteTens || kind == kSlotMinuteUnits)
        return time.tm_min;
    if (kind == kSlotColon)
        return time.tm_sec;
    return time.tm_hour;
}

char digitOf(int32_t value)
{
    return static_cast<char>('0' + ((value % 10) + 10) % 10);
}

// The entry a slot of this kind shows for value v; empty when the slot shows nothing.
std::string slotEntry(int32_t kind, int32_t v)
{
    int32_t h = v > 12 ? v - 12 : v; // the 12-hour reading: 0 and 12 read 12
    switch (kind) {
    case kSlotHourTens24: {
        char tens = digitOf(v / 10);
        return (tens == '0' && v != 0) ? std::string() : std::string(1, tens);
    }
    case kSlotHourUnits24:
    case kSlotMinuteUnits:
        return std::string(1, digitOf(v % 10));
    case kSlotMinuteTens:
        return std::string(1, digitOf(v / 10));
    case kSlotColon:
        return v % 2 != 0 ? "dot" : "";
    case kSlotHourTens12: {
        char tens = h == 0 ? '1' : digitOf((h / 10) % 10);
        return tens == '0' ? std::string() : std::string(1, tens);
    }
    case kSlotHourUnits12:
        return std::string(1, h == 0 ? '2' : digitOf(h % 10));
    case kSlotAmPm:
        return v < 12 ? "am" : "pm";
    default:
        return std::string();
    }
}

} // namespace

void buildAnalogClock(int)
{
    SceneNode& clock = *sceneState.currentNode;
    // The move inward is part of the face: a clock shrunk to fit moves in by as much less.
    double scale = clock.transform.scale[0];
    translateBy(clock.transform, -9.3 * scale, 9.0 * scale, 0.0);

    SceneNode* dial = new SceneNode;
    loadModel(*dial, kClockPack, "ciferblat");
    addHook(*dial, depthTestOffHook, 0);
    addChild(clock, dial);

    const struct {
        const char* entry;
        int32_t axis;
    } hands[] = {{"sec", kHandSecond}, {"min", kHandMinute}, {"chas", kHandHour}};
    for (const auto& hand : hands) {
        SceneNode* node = new SceneNode;
        loadModel(*node, kClockPack, hand.entry);
        startEndless(*node, turnClockHand, hand.axis);
        addHook(*node, depthTestOffHook, 0);
        addChild(clock, node);
    }
}

void turnClockHand(int)
{
    Animation& animation = *sceneState.currentAnimation;
    std::tm time = readLocalTime();
    double angle = 0.0;
    switch (animation.axis) {
    case kHandSecond:
        angle = -6.0 * time.tm_sec;
        break;
    case kHandMinute:
        angle = -6.0 * time.tm_min;
        break;
    case kHandHour:
        angle = -30.0 * time.tm_hour - time.tm_min / 2;
        break;
    default:
        return;
    }
    Transform& target = *animation.target;
    target.rotation[0] = 0.0;
    target.rotation[1] = 0.0;
    target.rotation[2] = angle;
}

void buildDigitalClock(int)
{
    SceneNode& clock = *sceneState.currentNode;
    bool twelveHour = sceneState.currentAnimation->axis == kTwelveHourFace;
    double scale = clock.transform.scale[0]; // as for the analog face
    translateBy(clock.transform, -10.0 * scale, 1.0 * scale, 0.0);

    SceneNode* backing = new SceneNode;
    if (twelveHour) {
        translateBy(clock.transform, -5.186 * scale, 0.0, 0.0);
        loadModel(*backing, kClockPack, "podlozka_am");
    } else {
        loadModel(*backing, kClockPack, "podlozka");
    }
    addHook(*backing, depthTestOffHook, 0);
    addChild(clock, backing);

    for (const DigitalSlot& slot : kDigitalSlots) {
        int32_t kind = twelveHour ? slot.kind12 : slot.kind24;
        if (kind == 0)
            continue;
        SceneNode* node = new SceneNode;
        setPosition(*node, slot.x, 0.0, 0.0);
        startEndless(*node, updateDigitSlot, kind);
        addHook(*node, depthTestOffHook, 0);
        addChild(clock, node);
    }
}

void updateDigitSlot(int)
{
    int32_t kind = sceneState.currentAnimation->axis;
    std::tm time = readLocalTime();
    if (kind <= 0 || kind > kSlotAmPm)
        return;
    int32_t value = watchedFieldOf(kind, time);
    int32_t& shown = contentState.lastShown[shownEntryOf(kind)];
    if (value == shown)
        return;
    shown = value;

    SceneNode& slot = *sceneState.currentNode;
    SceneNode* digit = new SceneNode;
    std::string entry = slotEntry(kind, value);
    if (!entry.empty())
        loadModel(*digit, kClockPack, entry);
    addState(digit->script);
    AnimationDesc expiry;
    initDesc(expiry, 1, true, 0);
    // The 12-hour kinds all watch the hour; the expiry knows them by a 24-hour hour kind.
    int32_t expiryKind = kind <= kSlotColon ? kind : kSlotHourTens24;
    setAxisParamMotion(expiry, expireDigit, expiryKind, value, 0.0, 0.0, 0.0);
    addAnimation(digit->script, expiry);
    enterState(digit->script, 0);
    addChild(slot, digit);
}

void expireDigit(int)
{
    const Animation& animation = *sceneState.currentAnimation;
    std::tm time = readLocalTime();
    int32_t now = 0;
    switch (animation.axis) {
    case kSlotHourTens24:
    case kSlotHourUnits24:
        now = time.tm_hour;
        break;
    case kSlotMinuteTens:
    case kSlotMinuteUnits:
        now = time.tm_min;
        break;
    case kSlotColon:
        now = time.tm_sec;
        break;
    default:
        return;
    }
    if (now != animation.tag)
        kill(*sceneState.currentNode);
}
