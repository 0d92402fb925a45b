/*
 * Keeps one X connection with a DAMAGE object on the root window, and uses it to wait until the
 * screen stops being black. openXScreen must succeed before screenDrawn or waitUntilDrawn is
 * called, and closeXScreen frees the damage object, the connection and the record. waitUntilDrawn
 * clears the pending damage, looks once, then reads three pixels again only after a damage event
 * arrives.
 */
#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

struct XScreen {
    ::Display* display = nullptr;
    int damageEvent = 0; // the first event number of the DAMAGE extension
    Damage damage = 0;   // on the root window: any drawing on the screen
};

XScreen* openXScreen()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XScreen* x = new XScreen;
    x->display = display;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &x->damageEvent, &damageError)) {
        XCloseDisplay(display);
        delete x;
        return nullptr;
    }
    // The non-empty level reports only when the damage region goes from empty to non-empty, so
    // each new report needs a subtract first.
    x->damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    // The round trip makes sure the damage object exists before any wait starts.
    XSync(display, False);
    return x;
}

void closeXScreen(XScreen* x)
{
    if (!x)
        return;
    XDamageDestroy(x->display, x->damage);
    XCloseDisplay(x->display);
    delete x;
}

bool screenDrawn(XScreen* x)
{
    Window root = DefaultRootWindow(x->display);
    XWindowAttributes attributes;
    XGetWindowAttributes(x->display, root, &attributes);
    // On a 1280 x 800 screen the spots are (640, 400), (320, 600) and (960, 200).
    const int spots[3][2] = {{attributes.width / 2, attributes.height / 2},
                             {attributes.width / 4, attributes.height * 3 / 4},
                             {attributes.width * 3 / 4, attributes.height / 4}};
    for (const auto& spot : spots) {
        XImage* image = XGetImage(x->display, root, spot[0], spot[1], 1, 1, AllPlanes, ZPixmap);
        if (!image)
            continue;
        // Only the low 24 RGB bits count, so any bits above the colour (such as alpha in a 32-bit
        // visual) cannot make black look drawn.
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (pixel != 0)
            return true;
    }
    return false;
}

bool waitUntilDrawn(XScreen* x, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Damage reported before the wait began is set aside: the screen is looked at once now.
    XDamageSubtract(x->display, x->damage, None, None);
    if (screenDrawn(x))
        return true;
    for (;;) {
        bool damaged = false;
        // Drains every queued event, so one look answers a burst of damage.
        while (XPending(x->display)) {
            XEvent event;
            XNextEvent(x->display, &event);
            damaged = damaged || event.type == x->damageEvent + XDamageNotify;
        }
        if (damaged) {
            // Subtracted before the look, so that drawing after it reports again.
            XDamageSubtract(x->display, x->damage, None, None);
            if (screenDrawn(x))
                return true;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd connection = {ConnectionNumber(x->display), POLLIN, 0};
        // Sleeps until the connection has data or the time left, truncated to whole milliseconds,
        // runs out.
        poll(&connection, 1, static_cast<int>(left));
    }
}
