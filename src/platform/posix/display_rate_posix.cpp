// The refresh rate of $DISPLAY's default screen through the RandR extension, on a connection
// of its own that is closed again at once. A server without RandR (or one that reports no
// rate, as virtual servers may) gives 0, and the caller chooses a rate itself.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

int displayRefreshRate()
{
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return 0;
    int rate = 0;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(connection, &eventBase, &errorBase)) {
        XRRScreenConfiguration* config = XRRGetScreenInfo(connection, DefaultRootWindow(connection));
        if (config) {
            rate = XRRConfigCurrentRate(config);
            XRRFreeScreenConfigInfo(config);
        }
    }
    XCloseDisplay(connection);
    return rate > 0 ? rate : 0;
}
