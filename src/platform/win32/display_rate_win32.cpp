// The refresh rate of the primary display from its current mode. Windows reports 0 or 1 for
// "the hardware's default", which says nothing about the rate: both read as unknown.
#include "platform/platform.h"

#include <windows.h>

int displayRefreshRate()
{
    DEVMODEA mode;
    ZeroMemory(&mode, sizeof mode);
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return 0;
    return mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;
}
