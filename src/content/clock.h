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

// Indexes of contentState.lastShown.
enum LastShownEntry {
    kShownHourTens = 0,
    kShownHourUnits = 1,
    kShownMinuteTens = 2,
    kShownMinuteUnits = 3,
    kShownSeconds = 4,
    kShownAmPm = 5,
};

void buildAnalogClock(int value);   // once: dial and three hands under currentNode
void turnClockHand(int value);      // axis 1 second, 2 minute, 3 hour
void buildDigitalClock(int value);  // once: axis 0 12-hour, otherwise 24-hour
void updateDigitSlot(int value);    // axis = SlotKind
void expireDigit(int value);        // axis 1-2 hour, 3-4 minute, 5 second; tag = value shown
