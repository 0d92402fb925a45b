// The frame-rate harness's view of the X server, behind a plain interface: Xlib's own Display
// type stays inside x_screen.cpp, out of the way of the saver's Display record.
#pragma once

struct XScreen; // an open connection to the X server named by $DISPLAY

XScreen* openXScreen();        // null when $DISPLAY is unset or names no server
void closeXScreen(XScreen* x); // null does nothing
bool screenDrawn(XScreen* x);  // any of three spots of the root window is no longer black
