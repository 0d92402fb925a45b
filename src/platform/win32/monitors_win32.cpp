// Every monitor of the Windows desktop. SDL 1.2's full-screen mode covers the primary monitor
// alone, and a screensaver must leave no part of any monitor visible: the saver's window is a
// borderless window at the virtual screen's origin and size (SDL places it where
// SDL_VIDEO_WINDOW_POS says), raised above every other window, the taskbar included. The
// monitors, from EnumDisplayMonitors, tell the overlay where the primary one lies in it.
#include "platform/win32/monitors_win32.h"

#include <windows.h>

#include <string>

std::vector<MonitorArea> monitorsInVirtualScreen(const std::vector<VirtualMonitor>& monitors, int virtualLeft,
                                                 int virtualTop)
{
    std::vector<MonitorArea> areas;
    for (const VirtualMonitor& m : monitors) {
        if (m.right <= m.left || m.bottom <= m.top)
            continue;
        MonitorArea area;
        area.x = m.left - virtualLeft;
        area.y = m.top - virtualTop;
        area.width = m.right - m.left;
        area.height = m.bottom - m.top;
        area.primary = m.primary;
        areas.push_back(area);
    }
    return areas;
}

namespace {

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        VirtualMonitor m;
        m.left = info.rcMonitor.left;
        m.top = info.rcMonitor.top;
        m.right = info.rcMonitor.right;
        m.bottom = info.rcMonitor.bottom;
        m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        reinterpret_cast<std::vector<VirtualMonitor>*>(list)->push_back(m);
    }
    return TRUE;
}

BOOL CALLBACK raiseWindow(HWND window, LPARAM)
{
    if (!IsWindowVisible(window))
        return TRUE;
    SetWindowPos(window, HWND_TOPMOST, GetSystemMetrics(SM_XVIRTUALSCREEN),
                 GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                 GetSystemMetrics(SM_CYVIRTUALSCREEN), SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    return TRUE;
}

} // namespace

std::vector<MonitorArea> listMonitors(int& screenWidth, int& screenHeight)
{
    screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    std::vector<VirtualMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitorsInVirtualScreen(monitors, GetSystemMetrics(SM_XVIRTUALSCREEN),
                                   GetSystemMetrics(SM_YVIRTUALSCREEN));
}

bool prepareSpanningWindow(int& width, int& height)
{
    width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0)
        return false;
    putEnvironment("SDL_VIDEO_WINDOW_POS=" + std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)) + "," +
                   std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)));
    return true;
}

void raiseSpanningWindow()
{
    EnumThreadWindows(GetCurrentThreadId(), raiseWindow, 0);
}

bool leaveWindowToProcessEnd(bool modeChanged)
{
    // What SDL_Quit would do besides hiding and destroying the window: give the display its
    // own mode back. The rest (the window, the GL context, the timer resolution) ends with
    // the process.
    if (modeChanged)
        ChangeDisplaySettingsA(nullptr, 0);
    return true;
}
