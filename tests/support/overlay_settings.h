// The settings of a scene with every overlay on, for the tests and harnesses that draw the
// whole picture: the plain calendar, the near 12-hour clock and the frame-rate read-out.
#pragma once

#include "shell/settings.h"

// Digital clock unless analogClock; the mouse does not end the saver; the rest as the defaults.
inline Settings everyOverlaySettings(bool analogClock = false)
{
    Settings settings = defaultSettings();
    settings.showCalendar = true;
    settings.russianCalendar = false;
    settings.showClock = true;
    settings.analogClock = analogClock;
    settings.clock24h = false;
    settings.nearClock = true;
    settings.showFrameRate = true;
    settings.quitOnMouseMove = false;
    return settings;
}
