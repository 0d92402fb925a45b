// The settings program's reading and writing of the settings file, shared by its command line
// (config.cpp) and, on Windows, its dialog (config_dialog_win32.cpp).
#pragma once

#include "config_options.h"
#include "shell/settings.h"

#include <string>

// Writes layout 1 through a uniquely named new file, pushed to the disk and renamed over path,
// so the file is always the old one or the new one whole; the caller holds the settings lock.
// Returns 0, or an exit status with a line on standard error.
int writeSettingsFile(const std::string& path, const SettingsFile& settingsFile);
// Saves what was edited: under the settings lock, the options that edited holds differently from
// before are applied to the file as it is now and written. Returns 0 or an exit status.
int saveEditedSettings(const std::string& path, const Settings& before, const Settings& edited);

// The command-line program: arguments as main receives them; returns the exit status.
int configMain(int argc, char** argv);
