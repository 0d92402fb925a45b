// XScreenSaver hack mode: the window to draw into comes from "-window-id ID" on the command
// line or from the environment variable XSCREENSAVER_WINDOW (decimal or 0x-hexadecimal).
// Without either the saver takes the whole screen as usual; "-root" changes nothing else.
// Where the platform has no such protocol (Windows) the words are ordinary: full screen.
#pragma once

#include <cstdint>
#include <string>

// "-window-id" followed by something that cannot be a window id: the saver ends with status 1.
constexpr intptr_t kBadHostWindow = -1;

// The host window named by the command-line tail or the environment; 0 when none;
// kBadHostWindow when "-window-id" is followed by a word that is not a window id.
intptr_t findHostWindow(const std::string& commandTail, const char* environmentValue);
bool parseWindowId(const std::string& text, intptr_t& window); // decimal or 0x-hex, whole text, > 0
