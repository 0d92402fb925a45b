// The settings program's words: the option names, their values on the command line and in the
// menu, and the settings file as the program rewrites it. Kept apart from the program's main
// file so that a fuzz target can feed it any text and any file.
#pragma once

#include "shell/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct FlagOption {
    const char* name; // as listed and printed; matched without regard to case
    bool Settings::*field;
};

// The order the options are listed in: the seven display flags, then the mouse flag.
constexpr int kFlagCount = 8;
extern const FlagOption kFlags[kFlagCount];

bool parseFlag(const std::string& value, bool& flag);           // on/off, true/false, 1/0, yes/no
bool parseResolution(const std::string& value, int32_t& index); // 0-9, "desktop" or a table size
std::string describeResolution(int32_t index);                  // "3 (1024x768, 32 bits)"
// Applies one NAME=VALUE to settings; on failure settings are unchanged and error holds the
// one-line reason.
bool applyAssignment(const std::string& assignment, Settings& settings, std::string& error);
// Copies into current every option that edited holds differently from before.
void mergeChanges(const Settings& before, const Settings& edited, Settings& current);

// A settings file's bytes as the program rewrites them: layout 1 with the file's strings and
// ignored integer, or the defaults when the bytes are of another layout or damaged (what the
// saver would read).
SettingsFile settingsToRewrite(const unsigned char* bytes, size_t size);
// The file at path as settingsToRewrite takes it; missing, not a regular file or too large
// counts as empty.
SettingsFile readSettingsFile(const std::string& path);
