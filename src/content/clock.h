// The clock: an analog face whose hands turn themselves every frame, or a digital face of
// slots that rebuild their digit when the watched time field changes; a stale digit kills
// itself. Models from "clock.pak".
#pragma once

// Axis values of the digital slots (what the slot shows).
enum SlotKind {
    kSlotHourTens24 = 1,
    kSlotHourUnits24 = 2,
    kSlotMinuteTens = 3,
    kSlotMinuteUnits = 4,
    kSlotColon = 5,
    kSlotHourTens12 = 6,
    kSlotHourUnits12 = 7,
    kSlotAmPm = 8,
};

// Axis values of the analog hands (which hand turns).
enum HandKind {
    kHandSecond = 1,
    kHandMinute = 2,
    kHandHour = 3,
};

// Axis values of the digital clock's builder; any value but kTwelveHourFace builds the 24-hour face.
enum ClockFace {
    kTwelveHourFace = 0,
    kTwentyFourHourFace = 1,
};

// Indexes of contentState.lastShown.
enum LastShownEntry {
    kShownHourTens = 0,
    kShownHourUnits = 1,
    kShownMinuteTens = 2,
    kShownMinuteUnits = 3,
    kShownSeconds = 4,
    kShownAmPm = 5,
};

void buildAnalogClock(int value);  // once: dial and three hands under currentNode
void turnClockHand(int value);     // axis = HandKind
void buildDigitalClock(int value); // once: axis = ClockFace
void updateDigitSlot(int value);   // axis = SlotKind
// axis = the 24-hour SlotKind of the watched field (hour tens or units, minute tens or units,
// colon for the seconds); tag = the value shown.
void expireDigit(int value);
