// A temporary installation whose packs hold plain coloured quads (one colour per kind of part)
// instead of the real pictures: a saver that starts in a fraction of the time the real packs
// take, and whose screenshots can be judged by where each colour lies.
#pragma once

#include <string>

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
};

// The fixture's palette: far apart, and away from blends of the background with the leaves.
inline const Rgb kBackground{30, 60, 200};
inline const Rgb kLeaf{230, 30, 30};
inline const Rgb kBacking12{30, 200, 60};
inline const Rgb kBacking24{220, 220, 30};
inline const Rgb kAm{220, 30, 220};
inline const Rgb kPm{250, 200, 150};
inline const Rgb kDial{240, 140, 20};
inline const Rgb kHand{30, 220, 220};
inline const Rgb kCalendarPlain{150, 90, 40};
inline const Rgb kCalendarRussian{110, 200, 130};
inline const Rgb kDecember{250, 250, 120};
inline const Rgb kHighlight{250, 120, 120};
inline const Rgb kLabel{120, 250, 120};
inline const Rgb kWhite{250, 250, 250};
inline const Rgb kGrey{128, 128, 128};

// Writes main.pak, debug.pak, clock.pak, utils.pak and calendar.pak into dir: every entry the
// saver reads, each a quad of its kind's colour.
void writeFixturePacks(const std::string& dir);
