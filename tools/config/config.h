// The settings program's reading and writing of the settings file, shared by its command line
// (config.cpp) and, on Windows, its dialog (config_dialog_win32.cpp).
#pragma once

#include "shell/settings.h"

#include <string>

// The file as it is now: layout 1 with its strings and ignored integer, or the defaults when it
// is missing, of another layout or damaged.
SettingsFile readSettingsFile(const std::string& path);
// Writes layout 1 through "<path>.new", pushed to the disk and renamed over path, so the file
// is always the old one or the new one whole. Returns 0, or an exit status with a line on
// standard error.
int writeSettingsFile(const std::string& path, const SettingsFile& settingsFile);

// The command-line program: arguments as main receives them; returns the exit status.
int configMain(int argc, char** argv);
