// The monitors of the X screen, as RandR 1.5 lists them (XRRGetMonitors). One X screen can span
// several monitors side by side or stacked; the server knows which is primary. A server
// without RandR 1.5, or no server at all, gives an empty list: one picture, one monitor.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

std::vector<MonitorArea> listMonitors(int& screenWidth, int& screenHeight)
{
    std::vector<MonitorArea> monitors;
    screenWidth = 0;
    screenHeight = 0;
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return monitors;
    int screen = DefaultScreen(connection);
    screenWidth = DisplayWidth(connection, screen);
    screenHeight = DisplayHeight(connection, screen);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(connection, &eventBase, &errorBase) &&
        XRRQueryVersion(connection, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(connection, RootWindow(connection, screen), True, &count);
        for (int i = 0; info && i < count; ++i) {
            MonitorArea area;
            area.x = info[i].x;
            area.y = info[i].y;
            area.width = info[i].width;
            area.height = info[i].height;
            area.primary = info[i].primary != 0;
            if (area.width > 0 && area.height > 0)
                monitors.push_back(area);
        }
        if (info)
            XRRFreeMonitors(info);
    }
    XCloseDisplay(connection);
    return monitors;
}

// SDL's full-screen mode covers the whole X screen, every monitor of it.
bool prepareSpanningWindow(int&, int&)
{
    return false;
}

void raiseSpanningWindow() {}

// SDL_Quit restores the X server's mode and ungrabs the input: it always runs.
bool leaveWindowToProcessEnd(bool)
{
    return false;
}
