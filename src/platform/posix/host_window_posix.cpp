// Embedding in a host window on X11. XScreenSaver owns the window and ends a hack with SIGTERM
// or by destroying the window. Both become requests that the frame loop polls, so the scene is
// taken down and the display closed as on Escape. A separate X connection watches the window
// for DestroyNotify; an X error handler keeps the errors of drawing into a window that has just
// gone from ending the process, and counts them as the window being gone. The same connection
// hears the window's ConfigureNotify, so a host that resizes the window is followed.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <csignal>

static volatile std::sig_atomic_t terminationSeen = 0;
static ::Display* watchConnection = nullptr;
static Window watchedWindow = 0;
static bool windowGone = false;
static int watchedWidth = 0; // the size last reported, pixels
static int watchedHeight = 0;
static bool sizeChanged = false;
static XErrorHandler previousHandler = nullptr;

static void onTerminationSignal(int) { terminationSeen = 1; }

static int onXError(::Display* connection, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->resourceid == watchedWindow) {
        windowGone = true;
        return 0;
    }
    return previousHandler ? previousHandler(connection, error) : 0;
}

bool hostWindowsExist() { return true; }

bool hostWindowSize(intptr_t window, int& width, int& height)
{
    if (window <= 0)
        return false;
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return false;
    XErrorHandler old = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    Status found = XGetWindowAttributes(connection, static_cast<Window>(window), &attributes);
    XSync(connection, False);
    XSetErrorHandler(old);
    XCloseDisplay(connection);
    if (!found)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void watchHostWindow(intptr_t window)
{
    watchedWindow = static_cast<Window>(window);
    windowGone = false;
    previousHandler = XSetErrorHandler(onXError);
    if (!watchConnection)
        watchConnection = XOpenDisplay(nullptr);
    sizeChanged = false;
    hostWindowSize(window, watchedWidth, watchedHeight);
    if (watchConnection) {
        XSelectInput(watchConnection, watchedWindow, StructureNotifyMask);
        XSync(watchConnection, False);
    }
}

// Reads what the watch connection has queued; costs nothing when nothing happened.
static void drainWatchEvents()
{
    if (!watchConnection)
        return;
    while (XPending(watchConnection)) {
        XEvent event;
        XNextEvent(watchConnection, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow) {
            windowGone = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == watchedWindow &&
                   (event.xconfigure.width != watchedWidth || event.xconfigure.height != watchedHeight)) {
            watchedWidth = event.xconfigure.width;
            watchedHeight = event.xconfigure.height;
            sizeChanged = true;
        }
    }
}

bool hostWindowGone()
{
    drainWatchEvents();
    return windowGone;
}

bool hostWindowResized(int& width, int& height)
{
    drainWatchEvents();
    if (!sizeChanged || windowGone)
        return false;
    sizeChanged = false;
    width = watchedWidth;
    height = watchedHeight;
    return true;
}

void watchTerminationRequest()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool terminationRequested() { return terminationSeen != 0; }
