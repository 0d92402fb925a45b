// Embedding in a host window on X11. XScreenSaver owns the window and ends a hack with SIGTERM
// (SIGINT and SIGHUP too) or by destroying the window. Both become requests that the frame loop
// polls, so the scene is taken down and the display closed as on Escape; a signal that comes
// before the loop runs ends the process at once. A separate X connection watches the window for
// DestroyNotify; an X error handler keeps the errors of drawing into a window that has just gone
// from ending the process, and counts them as the window being gone. The same connection hears
// the window's ConfigureNotify, so a host that resizes the window is followed.
// A broken connection to the X server (the server ended) ends the saver with its own line
// instead of Xlib's message.
#include "platform/platform.h"

#include "platform/printable_text.h"

#include <X11/Xlib.h>
#include <csignal>
#include <string>
#include <unistd.h>

static volatile std::sig_atomic_t terminationSeen = 0;
static ::Display* watchConnection = nullptr;
static Window watchedWindow = 0;
static bool windowGone = false;
static int watchedWidth = 0; // the size last reported, pixels
static int watchedHeight = 0;
static bool sizeChanged = false;
static XErrorHandler previousHandler = nullptr;

static volatile std::sig_atomic_t startupOver = 0;

// Until the frame loop runs, nothing polls the request: the start-up may be waiting inside SDL's
// video set-up or reading a large pack. It ends there and then, as the loop would end it: the
// X server takes back the windows, the grabs and the GL context of a client that has gone.
static void onTerminationSignal(int)
{
    if (!startupOver)
        _exit(0);
    terminationSeen = 1;
}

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
    // Other errors follow from the window's going too (GLX refuses the context it could not
    // make for a window that has just gone): asked on the watch connection, a window that no
    // longer exists answers with BadWindow, which lands above and marks it gone.
    if (watchConnection && connection != watchConnection) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(watchConnection, watchedWindow, &attributes) || windowGone) {
            windowGone = true;
            return 0;
        }
    }
    return previousHandler ? previousHandler(connection, error) : 0;
}

bool hostWindowsExist()
{
    return true;
}

// The window's attributes on a connection of its own, which is closed; an X error (no such
// window) is kept from ending the process and reads as not found.
static Status windowAttributes(::Display* connection, intptr_t window, XWindowAttributes& attributes)
{
    XErrorHandler old = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    Status found = XGetWindowAttributes(connection, static_cast<Window>(window), &attributes);
    XSync(connection, False);
    XSetErrorHandler(old);
    XCloseDisplay(connection);
    return found;
}

bool hostWindowSize(intptr_t window, int& width, int& height)
{
    if (window <= 0)
        return false;
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return false;
    XWindowAttributes attributes;
    Status found = windowAttributes(connection, window, attributes);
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

// A crash while SDL takes the host window over: when the window has gone meanwhile, the crash
// is SDL 2 reading the attributes of a window that no longer exists, and ends the saver as the
// window's going does (nothing of the scene is up yet). Otherwise the handler that was there
// before takes the crash: returning runs the faulting instruction again.
static struct sigaction handlerBeforeGuard;

static void onCrashWhileStarting(int)
{
    XWindowAttributes attributes;
    if (windowGone || !XGetWindowAttributes(watchConnection, watchedWindow, &attributes) || windowGone)
        _exit(0);
    sigaction(SIGSEGV, &handlerBeforeGuard, nullptr);
}

void guardHostWindowStart(bool on)
{
    if (!watchConnection)
        return;
    if (on) {
        struct sigaction guard = {};
        guard.sa_handler = onCrashWhileStarting;
        sigemptyset(&guard.sa_mask);
        sigaction(SIGSEGV, &guard, &handlerBeforeGuard);
    } else {
        sigaction(SIGSEGV, &handlerBeforeGuard, nullptr);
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
    // A closed terminal asks for the same clean end; a reader that went away from a pipe is no
    // reason to end at all (the write just fails).
    sigaction(SIGHUP, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

void endStartup()
{
    startupOver = 1;
}

bool terminationRequested()
{
    return terminationSeen != 0;
}

bool hostWindowDrawable(intptr_t window, std::string& why)
{
    ::Display* connection = XOpenDisplay(nullptr);
    if (!connection)
        return true; // nothing to tell: opening the display says what is wrong
    XWindowAttributes attributes;
    Status found = windowAttributes(connection, window, attributes);
    if (!found)
        return true; // gone meanwhile: the watch reports that
    if (attributes.c_class == InputOnly) {
        why = "an InputOnly window, which takes no drawing";
        return false;
    }
    if (attributes.depth <= 0 || !attributes.visual) {
        why = "a window without a depth or a visual to draw with";
        return false;
    }
    return true;
}

// Xlib calls this when a connection breaks (the server ended, or closed us) and ends the process
// itself if it returns: one line of ours and the documented status instead of Xlib's message.
static int onLostDisplay(::Display* connection)
{
    const char* name = connection ? DisplayString(connection) : nullptr;
    std::string line = "Sylvara: lost the connection to the X display " +
                       printableText(name && *name ? name : "(unnamed)") +
                       " (the X server ended or closed the connection)\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    _exit(kLostDisplayStatus);
}

void watchDisplayConnection()
{
    XSetIOErrorHandler(onLostDisplay);
}
