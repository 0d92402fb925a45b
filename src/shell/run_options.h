// The saver's own command-line options, for one run: each overrides what the settings file says
// (which stays as it is), in the full-screen mode and the hack mode alike. They begin with "--";
// of the one-dash words that screensaver hosts give their hacks, "-window", "-fps" and "-no-fps"
// mean "--window", "--fps" and "--no-fps", and "-root", "-window-id ID", "-install", "-visual X"
// and "-delay N" are passed over (the host window lookup reads the window id). Every other word
// is left to the mode dispatch. Later options win over earlier ones.
// Values follow as the next word ("--clock analog") or after '=' ("--clock=analog"); the size of
// "--window" may be left out.
#pragma once

#include "shell/settings.h"

#include <optional>
#include <string>

constexpr int kHighestFrameLimit = 1000; // frames per second that --max-fps accepts at most
constexpr int kWindowWidth = 1024;       // --window without a size and with the desktop's mode
constexpr int kWindowHeight = 768;

// What the command line asks for; an absent field leaves the settings file's choice.
struct RunOptions {
    std::optional<bool> showFrameRate;
    std::optional<bool> showClock;
    std::optional<bool> analogClock;
    std::optional<bool> clock24h;
    std::optional<bool> nearClock;
    std::optional<bool> showCalendar;
    std::optional<bool> russianCalendar;
    std::optional<bool> quitOnMouseMove;
    bool window = false; // a window instead of the whole screen
    int windowWidth = 0; // pixels asked with --window WxH; 0: the settings' mode or 1024x768
    int windowHeight = 0;
    int maxFps = -1; // frames per second at most; 0 no limit; -1 the display's refresh rate
    bool help = false;
};

// Reads every "--" word of the command-line tail. False on an unknown option or a missing or
// malformed value, with error holding one line (no newline) that names the word.
bool parseRunOptions(const std::string& tail, RunOptions& options, std::string& error);
void applyRunOptions(const RunOptions& options, Settings& settings);
// The window size for --window: the size asked, else the settings' mode, else 1024x768.
void windowSize(const RunOptions& options, const Settings& settings, int& width, int& height);
const char* runOptionsUsage(); // the options, one a line, ending in a newline
