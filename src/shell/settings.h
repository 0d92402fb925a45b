// The user's choices, read once at the start of the full-screen mode from the binary file
// "Tavrix_Sylvara_cfg" in the common application-data folder, which the settings program
// writes. Layout 1 (little-endian int32s): 1, L1, L1 bytes, L2, L2 bytes, the mouse flag byte,
// an ignored int32, the resolution index, then seven display flag bytes. Other layouts: defaults.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Settings {
    bool showFrameRate = false;
    bool showClock = true;
    bool analogClock = false;
    bool clock24h = false;
    bool nearClock = true;
    bool showCalendar = true;
    bool russianCalendar = false;
    bool quitOnMouseMove = false;
    int32_t resolutionIndex = 0; // row of ResolutionTable; outside 0-9 means row 0
};

Settings defaultSettings();
void applyDefaults(Settings& settings);

// Everything a layout-1 file holds, for the settings program that rewrites it.
struct SettingsFile {
    int32_t layout = 1;
    std::string firstString; // kept as found; the saver does not use it
    std::string secondString;
    int32_t ignored = 0;
    Settings settings;
};

// Decodes a settings file image. Another layout, or a string length that is negative or
// longer than the rest of the file: the defaults for every option. A layout-1 file that
// ends early keeps every option it holds completely and the defaults for the rest.
SettingsFile decodeSettingsFile(const unsigned char* bytes, size_t size);
std::vector<unsigned char> encodeSettingsFile(const SettingsFile& file); // layout 1

Settings loadSettings(FILE* stream); // reads the rest of the stream
// The largest settings file read: two strings of up to 1 MiB and the options (bytes).
constexpr size_t kLargestSettingsFile = (size_t(2) << 20) + 64;
// The file at path decoded; the defaults when it is missing, not a regular file (a FIFO never
// blocks the reader), larger than kLargestSettingsFile or of another layout.
SettingsFile loadSettingsFile(const std::string& path);
std::string settingsFilePath(); // <common application-data folder>/Tavrix_Sylvara_cfg; "" without it

int modeWidth(const Settings& settings);
int modeHeight(const Settings& settings);
int modeBits(const Settings& settings);
