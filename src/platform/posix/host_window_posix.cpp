// Embedding in a host window on X11. XScreenSaver owns the window and ends a hack with SIGTERM
// (SIGINT and SIGHUP too) or by destroying the window. Both become requests that the frame loop polls, so the scene is
// taken down and the display closed as on Escape. A separate X connection watches the window
// for DestroyNotify; an X error handler keeps the errors of drawing into a window that has just
// gone from ending the process, and counts them as the window being gone.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <csignal>

static volatile std::sig_atomic_t terminationSeen = 0;
static ::Display* watchConnection = nullptr;
static Window watchedWindow = 0;
static bool windowGone = false;
static XErrorHandler previousHandler = nullptr;

static void onTerminationSignal(int) { terminationSeen = 1; }

static int onXError(::Display* connection, XErrorEvent* error)
{
    // Once the window is gone, every later error is its echo (a GC made on the gone window
    // cannot be freed either): none of them ends the process.
    if (windowGone)
        return 0;
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->resourceid == watchedWindow) {
        windowGone = true;
        return 0;
    }
    return previousHandler ? previousHandler(connection, error) : 0;
}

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
    if (watchConnection) {
        XSelectInput(watchConnection, watchedWindow, StructureNotifyMask);
        XSync(watchConnection, False);
    }
}

bool hostWindowGone()
{
    if (watchConnection) {
        while (XPending(watchConnection)) {
            XEvent event;
            XNextEvent(watchConnection, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow)
                windowGone = true;
        }
    }
    return windowGone;
}

void watchTerminationRequest()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal asks for the same clean end; a reader that went away from a pipe is no
    // reason to end at all (the write just fails).
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool terminationRequested() { return terminationSeen != 0; }
