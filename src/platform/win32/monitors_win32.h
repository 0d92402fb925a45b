// The monitor layout of the Windows desktop in the saver's terms. Windows places monitors in
// one virtual screen whose origin may lie left of or above the primary monitor (negative
// coordinates); the saver's window covers that virtual screen, so the monitors are given
// relative to its top-left corner.
#pragma once

#include "platform/platform.h"

#include <vector>

// A monitor as Windows reports it: virtual-screen pixels, right and bottom exclusive.
struct VirtualMonitor {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool primary = false;
};

// The monitors relative to the virtual screen's origin (virtualLeft, virtualTop); empty ones
// are left out.
std::vector<MonitorArea> monitorsInVirtualScreen(const std::vector<VirtualMonitor>& monitors, int virtualLeft,
                                                 int virtualTop);
