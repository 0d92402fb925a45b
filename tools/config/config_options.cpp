// Option names and values for the settings program, and the settings file as it rewrites it.
// Names are matched without regard to case; a value is checked whole before anything changes.
#include "config_options.h"

#include "display/display.h"
#include "platform/printable_text.h"

#include <cctype>
#include <cstdlib>

// The order the options are listed in: the seven display flags, then the mouse flag.
const FlagOption kFlags[kFlagCount] = {
    {"showFrameRate", &Settings::showFrameRate},
    {"showClock", &Settings::showClock},
    {"analogClock", &Settings::analogClock},
    {"clock24h", &Settings::clock24h},
    {"nearClock", &Settings::nearClock},
    {"showCalendar", &Settings::showCalendar},
    {"russianCalendar", &Settings::russianCalendar},
    {"quitOnMouseMove", &Settings::quitOnMouseMove},
};

namespace {

// Both spellings name the same option and are matched without regard to case, like the flag names.
const char* const kResolutionNames[] = {"resolution", "resolutionIndex"};

// Each byte goes through unsigned char before tolower, since a negative char value is not a valid
// argument to tolower.
std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// For example "SHOWCLOCK" and "showclock" both match "showClock".
bool sameName(const std::string& given, const char* name)
{
    return lowered(given) == lowered(name);
}

} // namespace

// The value is lowercased first, so "ON" and "Yes" are accepted; on any other text flag is left
// untouched and false is returned.
bool parseFlag(const std::string& value, bool& flag)
{
    std::string v = lowered(value);
    if (v == "on" || v == "true" || v == "1" || v == "yes") {
        flag = true;
        return true;
    }
    if (v == "off" || v == "false" || v == "0" || v == "no") {
        flag = false;
        return true;
    }
    return false;
}

// An index 0-9, a size of a table row such as 1024x768, or "desktop" for row 0.
bool parseResolution(const std::string& value, int32_t& index)
{
    std::string v = lowered(value);
    if (v == "desktop") {
        index = 0;
        return true;
    }
    // A single digit is taken as the index itself without a table lookup: "3" gives 3.
    if (v.size() == 1 && std::isdigit(static_cast<unsigned char>(v[0]))) {
        index = v[0] - '0';
        return true;
    }
    size_t cross = v.find('x');
    // The size needs digits on both sides of the 'x' and at most 11 characters, so neither side
    // can exceed 9 digits and atoi cannot overflow an int: "10240x7680" passes the check, "1024x"
    // does not.
    if (cross == std::string::npos || cross == 0 || cross + 1 >= v.size() || v.size() > 11)
        return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (i != cross && !std::isdigit(static_cast<unsigned char>(v[i])))
            return false;
    int width = std::atoi(v.substr(0, cross).c_str());
    int height = std::atoi(v.substr(cross + 1).c_str());
    // The search starts at row 1, so row 0 is reached only through "desktop" or "0"; the first row
    // with that width and height wins.
    for (int row = 1; row < kResolutionCount; ++row) {
        if (ResolutionTable[row].width == width && ResolutionTable[row].height == height) {
            index = row;
            return true;
        }
    }
    return false;
}

std::string describeResolution(int32_t index)
{
    // Out-of-range indexes are still printed, with a note that the desktop's mode is used: 0 gives
    // "0 (the desktop's mode)".
    std::string text = std::to_string(index);
    if (index == 0)
        return text + " (the desktop's mode)";
    if (index < 0 || index >= kResolutionCount)
        return text + " (not a mode: the saver uses the desktop's mode)";
    const ResolutionRow& row = ResolutionTable[index];
    return text + " (" + std::to_string(row.width) + "x" + std::to_string(row.height) + ", " +
           std::to_string(row.bits) + " bits)";
}

// Applies one NAME=VALUE; on failure writes the one-line reason into error.
bool applyAssignment(const std::string& assignment, Settings& settings, std::string& error)
{
    // The split is at the first '=', so "showClock=a=b" has the value "a=b"; an empty name falls
    // through to "unknown option".
    size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        error = "expected NAME=VALUE, got \"" + printableText(assignment) + "\"";
        return false;
    }
    std::string name = assignment.substr(0, equals);
    std::string value = assignment.substr(equals + 1);
    // Flags are tried before the resolution names, and a field is written only after its value
    // parses, so a failed assignment leaves settings as they were.
    for (const FlagOption& flag : kFlags) {
        if (sameName(name, flag.name)) {
            bool on = false;
            if (!parseFlag(value, on)) {
                error = "bad value \"" + printableText(value) + "\" for " + flag.name +
                        " (use on/off, true/false or 1/0)";
                return false;
            }
            // The pointer to member selects which bool of settings this option writes.
            settings.*flag.field = on;
            return true;
        }
    }
    for (const char* resolutionName : kResolutionNames) {
        if (sameName(name, resolutionName)) {
            int32_t index = 0;
            if (!parseResolution(value, index)) {
                error = "bad value \"" + printableText(value) +
                        "\" for resolution (use 0-9, desktop or one of the sizes:";
                // The error lists every size from row 1 on, the same sizes parseResolution
                // accepts.
                for (int row = 1; row < kResolutionCount; ++row)
                    error += " " + std::to_string(ResolutionTable[row].width) + "x" +
                             std::to_string(ResolutionTable[row].height);
                error += ")";
                return false;
            }
            settings.resolutionIndex = index;
            return true;
        }
    }
    error = "unknown option \"" + printableText(name) + "\"";
    return false;
}

// Copies into current every option that edited holds differently from before.
void mergeChanges(const Settings& before, const Settings& edited, Settings& current)
{
    // Only options that differ between before and edited overwrite current, so values current
    // holds for every other option are kept.
    for (const FlagOption& flag : kFlags)
        if (edited.*flag.field != before.*flag.field)
            current.*flag.field = edited.*flag.field;
    if (edited.resolutionIndex != before.resolutionIndex)
        current.resolutionIndex = edited.resolutionIndex;
}

SettingsFile settingsToRewrite(const unsigned char* bytes, size_t size)
{
    SettingsFile settingsFile = decodeSettingsFile(bytes, size);
    // The layout is set to 1 whatever layout the bytes decoded as, so the rewrite is always
    // written in layout 1.
    settingsFile.layout = 1;
    return settingsFile;
}

SettingsFile readSettingsFile(const std::string& path)
{
    SettingsFile settingsFile = loadSettingsFile(path);
    // As in settingsToRewrite, the loaded file is rewritten in layout 1.
    settingsFile.layout = 1;
    return settingsFile;
}
