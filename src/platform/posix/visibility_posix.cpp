// Whether the saver's window can be seen, on X11. A connection of its own listens to the
// window SDL draws into (the host's window in hack mode, named by SDL_WINDOWID):
// VisibilityNotify tells when other windows cover it wholly, MapNotify and UnmapNotify when it
// comes and goes. The window's map state (which counts its ancestors: an own window that is
// iconified) and the display's DPMS power level are looked up at most every kLookInterval, and
// at once after any event. Each look is one round trip to the server, a few a second.
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <poll.h>

namespace {

constexpr int64_t kLookInterval = 250; // ms between two looks at the map state and the power level

::Display* seenConnection = nullptr;
Window drawnWindow = 0;
bool dpmsUsable = false; // the server has DPMS and the display can be powered down
bool covered = false;    // the last VisibilityNotify said wholly obscured
bool unviewable = false; // the window or one of its ancestors is unmapped
bool poweredDown = false;
int64_t nextLook = 0; // monotonic ms

int64_t nowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void look()
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(seenConnection, drawnWindow, &attributes))
        unviewable = attributes.map_state != IsViewable;
    if (dpmsUsable) {
        CARD16 level = DPMSModeOn;
        BOOL enabled = False;
        if (DPMSInfo(seenConnection, &level, &enabled))
            poweredDown = enabled && level != DPMSModeOn;
    }
    nextLook = nowMs() + kLookInterval;
}

// The host's window when SDL draws into one (SDL_WINDOWID), else the window SDL made.
Window windowDrawnInto()
{
    const char* host = std::getenv("SDL_WINDOWID");
    if (host && *host)
        return static_cast<Window>(std::strtoul(host, nullptr, 0));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

} // namespace

void watchOutputVisibility()
{
    Window window = windowDrawnInto();
    if (!window)
        return;
    if (!seenConnection)
        seenConnection = XOpenDisplay(nullptr);
    if (!seenConnection)
        return;
    drawnWindow = window;
    covered = false;
    int eventBase = 0, errorBase = 0;
    dpmsUsable = DPMSQueryExtension(seenConnection, &eventBase, &errorBase) && DPMSCapable(seenConnection);
    XSelectInput(seenConnection, drawnWindow, StructureNotifyMask | VisibilityChangeMask);
    look();
}

bool outputUnseen()
{
    if (!seenConnection)
        return false;
    while (XPending(seenConnection)) {
        XEvent event;
        XNextEvent(seenConnection, &event);
        if (event.type == VisibilityNotify && event.xvisibility.window == drawnWindow)
            covered = event.xvisibility.state == VisibilityFullyObscured;
        if (event.type == VisibilityNotify || event.type == MapNotify || event.type == UnmapNotify)
            nextLook = 0;
    }
    if (nowMs() >= nextLook)
        look();
    return unviewable || covered || poweredDown;
}

void waitWhileUnseen(uint32_t milliseconds)
{
    if (!seenConnection) {
        SDL_Delay(milliseconds);
        return;
    }
    XFlush(seenConnection);
    if (XPending(seenConnection))
        return;
    pollfd watch = {ConnectionNumber(seenConnection), POLLIN, 0};
    poll(&watch, 1, static_cast<int>(milliseconds));
}

void noteWindowMessage(const SDL_SysWMmsg*) {}
