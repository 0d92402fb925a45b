// The full-screen mode's input grab, with a limit. SDL 1.2 on X11 takes the pointer for its
// full-screen window in a loop that tries again every 100 ms for as long as another program
// holds a grab (an open menu, another full-screen program, a stuck client), and tries the
// keyboard once. It calls these two Xlib functions through the dynamic linker, which finds this
// program's own definitions first; they call Xlib's and, while a limit is armed, give up on a
// grab that keeps failing: the pointer is then answered as taken, which ends SDL's loop, and
// the keyboard is tried again until the limit. SDL 2 under sdl12-compat loads Xlib by itself
// and gives up on its own after a few seconds; its calls never come here.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <ctime>
#include <dlfcn.h>

namespace {

using GrabPointerFn = int (*)(::Display*, Window, Bool, unsigned int, int, int, Window, Cursor, Time);
using GrabKeyboardFn = int (*)(::Display*, Window, Bool, int, int, Time);

constexpr long kRetryNanoseconds = 100 * 1000000L;

bool limitArmed = false;
uint32_t limitMs = 0;
bool pointerFailing = false;
uint32_t pointerFailingSince = 0; // ms of the monotonic clock
const char* refused = nullptr;    // "pointer" or "keyboard": what was given up on

// Xlib's own function of that name, found after this program in the search order.
template <typename Fn> Fn nextDefinition(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool limitPassed(uint32_t since)
{
    // A request to end must not wait for the grab either: the frame loop answers it.
    return monotonicMilliseconds() - since >= limitMs || terminationRequested();
}

} // namespace

void armInputGrabLimit(uint32_t waitMs)
{
    limitArmed = true;
    limitMs = waitMs;
    pointerFailing = false;
    refused = nullptr;
}

const char* inputGrabRefused()
{
    return refused;
}

int XGrabPointer(::Display* display, Window window, Bool ownerEvents, unsigned int eventMask, int pointerMode,
                 int keyboardMode, Window confineTo, Cursor cursor, Time time)
{
    static GrabPointerFn xlibGrab = nextDefinition<GrabPointerFn>("XGrabPointer");
    if (!xlibGrab)
        return GrabFrozen;
    int result =
        xlibGrab(display, window, ownerEvents, eventMask, pointerMode, keyboardMode, confineTo, cursor, time);
    if (!limitArmed || result == GrabSuccess) {
        pointerFailing = false;
        return result;
    }
    if (!pointerFailing) {
        pointerFailing = true;
        pointerFailingSince = monotonicMilliseconds();
    }
    if (!limitPassed(pointerFailingSince))
        return result;
    pointerFailing = false;
    if (!refused && !terminationRequested())
        refused = "pointer";
    return GrabSuccess;
}

int XGrabKeyboard(::Display* display, Window window, Bool ownerEvents, int pointerMode, int keyboardMode,
                  Time time)
{
    static GrabKeyboardFn xlibGrab = nextDefinition<GrabKeyboardFn>("XGrabKeyboard");
    if (!xlibGrab)
        return GrabFrozen;
    int result = xlibGrab(display, window, ownerEvents, pointerMode, keyboardMode, time);
    if (!limitArmed || refused)
        return result;
    uint32_t since = monotonicMilliseconds();
    while (result != GrabSuccess) {
        if (limitPassed(since)) {
            if (!terminationRequested())
                refused = "keyboard";
            break;
        }
        timespec pause = {0, kRetryNanoseconds};
        nanosleep(&pause, nullptr);
        result = xlibGrab(display, window, ownerEvents, pointerMode, keyboardMode, time);
    }
    return result;
}
