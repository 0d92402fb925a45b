// The frame-rate harness's view of the X server, behind a plain interface: Xlib's own Display
// type stays inside x_screen.cpp, out of the way of the saver's Display record.
#pragma once

struct XScreen; // an open connection to the X server named by $DISPLAY

XScreen* openXScreen();        // null when $DISPLAY is unset or names no server (or has no DAMAGE)
void closeXScreen(XScreen* x); // null does nothing
bool screenDrawn(XScreen* x);  // any of three spots of the root window is no longer black
// Waits until screenDrawn, at most `seconds`; true when it came. The screen is looked at only
// when the X server reports that something was drawn on it (DAMAGE), so that the watch takes
// next to nothing of the machine whose start-up it times: asking for pixels every half
// millisecond took a share of the two cores that slowed the program watched, and more so a
// program that works on two threads at once.
bool waitUntilDrawn(XScreen* x, double seconds);
