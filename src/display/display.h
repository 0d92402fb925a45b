// The full-screen OpenGL video mode, the fixed GL state every other module draws under,
// the perspective projection, and where the edges of the visible area lie at a depth.
#pragma once

#include "platform/platform.h"

#include <GL/gl.h>
#include <vector>

// Ten selectable modes: width, height, bits per pixel. Row 0 (all zeros) is the desktop's mode.
struct ResolutionRow {
    int width = 0;
    int height = 0;
    int bits = 0;
};
constexpr int kResolutionCount = 10;
extern const ResolutionRow ResolutionTable[kResolutionCount];

// A rectangle of the window in pixels, x to the right and y down from its top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Display {
    double cornerPoint[3] = {0.0, 0.0, 0.0}; // bottom-left viewport corner un-projected at window depth -1
    int width = 0;                           // pixels of the mode requested
    int height = 0;
    int bits = 0;            // recorded only; the mode is always asked at 32 bits
    PixelRect overlayArea;   // where the overlay keeps its corners: the whole window,
                             // or the primary monitor of a screen made of several
    bool fullScreen = false; // DisplayTarget::FullScreen
    bool spanning = false;   // a borderless window over every monitor, not SDL's full-screen mode
};

// Where the picture goes: the whole screen, or a window of the size asked, which is the
// existing window SDL_WINDOWID names (a screensaver host's) when that is set.
enum class DisplayTarget { FullScreen, Window };

// Opens the video mode (0, 0, 0 = the desktop's), sets the fixed GL state and the projection
// and hides the cursor. On failure prints "Video initialization failed: %s\n" or
// "Video mode set failed: %s\n" to standard error and ends the process with status 1.
Display* openDisplay(int width, int height, int bits, DisplayTarget target = DisplayTarget::FullScreen);
// SDL_Quit; the caller deletes the record. The full screen's window on a platform where the
// process's end takes it down at once (leaveWindowToProcessEnd) is left standing, the display's
// mode restored: the caller ends the process next.
void closeDisplay(Display* display);
// The window now measures width x height pixels (a host window that was resized): the viewport,
// the projection and the corner point follow, so viewEdgeX/viewEdgeY answer for the new shape.
void resizeDisplay(Display& display, int width, int height);

// x and y where the ray through the viewport's bottom-left corner crosses depth z (scene units,
// z < 0 in front of the eye gives the left and bottom edges).
double viewEdgeX(const Display& display, double z);
double viewEdgeY(const Display& display, double z);

// The part of a width x height full-screen window that the overlay uses: the primary monitor
// (else the one at the origin, else the first) when the screen is made of several monitors
// and the window covers exactly that screen; otherwise the whole window.
PixelRect overlayAreaFor(const std::vector<MonitorArea>& monitors, int screenWidth, int screenHeight,
                         int width, int height);

// The fixed GL state that is the baseline between nodes. openDisplay calls both; GL tests that
// make their own window call them too.
void applyFixedGlState();
void setupProjection(Display& display, int width, int height); // overlayArea becomes the whole window
