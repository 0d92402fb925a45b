// The process entry: the command line picks one of four modes. The first word's second
// character 's'/'S' runs the installed saver and waits, 'c'/'C' starts the settings program,
// exactly "/p" or "/P" with a window handle paints the preview; anything else is the
// full-screen saver itself, which reads the "--" options of the whole line (run_options.h): an
// unknown one ends it with status 2, "--help" with status 0.
#pragma once

#include "shell/run_options.h"

#include <cstdint>
#include <string>

// Saver: draw the full-screen saver in this process; StartSaver: start the installed saver
// executable and wait for it; Configure: start the settings program; Preview: paint the still preview.
enum class Mode { Saver, StartSaver, Configure, Preview };

struct CommandLine {
    Mode mode = Mode::Saver;
    std::string word;
    long long handle = 0;    // the preview's window (the integer after the word), or the settings
                             // dialog's owner ("/c:HWND", or the integer after the word)
    bool handleRead = false; // false when it was missing or not a number
};

CommandLine parseCommandLine(const std::string& tail);
std::string joinArguments(int argc, char** argv); // argv[1..] joined by single spaces

int sylvaraMain(const std::string& commandTail); // returns the exit status
// The full-screen mode; with a host window (XScreenSaver), drawn into that window at its size.
// The options of the command line override the settings file for this run.
void runSaver(intptr_t hostWindow = 0, const RunOptions& options = RunOptions());
