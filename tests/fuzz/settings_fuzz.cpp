// The settings reader on arbitrary bytes: it must never read past the file, and whatever it
// takes from a layout-1 file must survive being written and read again.
#include "shell/settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SettingsFile file = decodeSettingsFile(data, size);
    std::vector<unsigned char> again = encodeSettingsFile(file);
    SettingsFile reread = decodeSettingsFile(again.data(), again.size());
    const Settings& a = file.settings;
    const Settings& b = reread.settings;
    if (a.showFrameRate != b.showFrameRate || a.showClock != b.showClock || a.analogClock != b.analogClock ||
        a.clock24h != b.clock24h || a.nearClock != b.nearClock || a.showCalendar != b.showCalendar ||
        a.russianCalendar != b.russianCalendar || a.quitOnMouseMove != b.quitOnMouseMove ||
        a.resolutionIndex != b.resolutionIndex || file.firstString != reread.firstString ||
        file.secondString != reread.secondString)
        std::abort();
    return 0;
}
