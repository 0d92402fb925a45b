// The settings program's option parsing and its settings reader on arbitrary bytes. The first
// byte splits the rest into a settings file and lines of NAME=VALUE (as given to --set or typed
// into the menu). A refused line must change nothing and say why; an accepted one must set
// exactly what another application of it sets; and the file the program would write must be
// read back by the saver as the program meant it.
#include "config_options.h"
#include "shell/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool sameSettings(const Settings& a, const Settings& b)
{
    for (int i = 0; i < kFlagCount; ++i)
        if (a.*kFlags[i].field != b.*kFlags[i].field)
            return false;
    return a.resolutionIndex == b.resolutionIndex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t cut = size ? 1 + data[0] % size : 0;
    SettingsFile file = settingsToRewrite(data + (size ? 1 : 0), cut ? cut - 1 : 0);
    if (file.layout != 1)
        std::abort();
    const Settings original = file.settings;
    const std::string text(reinterpret_cast<const char*>(data) + cut, size - cut);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const Settings before = file.settings;
        std::string error;
        if (!applyAssignment(line, file.settings, error)) {
            if (error.empty() || !sameSettings(before, file.settings))
                std::abort();
            continue;
        }
        Settings again = before;
        std::string ignored;
        if (!applyAssignment(line, again, ignored) || !sameSettings(again, file.settings))
            std::abort();
        if (file.settings.resolutionIndex != before.resolutionIndex &&
            (file.settings.resolutionIndex < 0 || file.settings.resolutionIndex > 9))
            std::abort();
    }
    // A menu session that made these changes, saved over a file that another writer changed
    // meanwhile (to the defaults), keeps exactly the options it changed.
    Settings current = defaultSettings();
    mergeChanges(original, file.settings, current);
    for (int i = 0; i < kFlagCount; ++i) {
        bool Settings::*field = kFlags[i].field;
        bool changed = file.settings.*field != original.*field;
        bool expected = changed ? file.settings.*field : defaultSettings().*field;
        if (current.*field != expected)
            std::abort();
    }
    std::vector<unsigned char> written = encodeSettingsFile(file);
    SettingsFile reread = decodeSettingsFile(written.data(), written.size());
    if (!sameSettings(reread.settings, file.settings) || reread.firstString != file.firstString ||
        reread.secondString != file.secondString || reread.ignored != file.ignored)
        std::abort();
    return 0;
}
