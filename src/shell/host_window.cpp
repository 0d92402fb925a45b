/*
 * Picks the XScreenSaver host window: findHostWindow checks the command tail first, then the
 * environment value, and parseWindowId vets each candidate.
 */
#include "shell/host_window.h"

#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

bool parseWindowId(const std::string& text, intptr_t& window)
{
    // A sign is refused here, since strtoull would accept it and negate the value.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long long value = std::strtoull(hex ? begin + 2 : begin, &end, hex ? 16 : 10);
    // The digits must fill the whole text; a bare "0x", zero, or a value past 32 bits is refused.
    if (errno != 0 || end == begin + (hex ? 2 : 0) || *end != '\0' || value == 0 || value > 0xFFFFFFFFull)
        return false;
    window = static_cast<intptr_t>(value);
    return true;
}

intptr_t findHostWindow(const std::string& commandTail, const char* environmentValue)
{
    if (!hostWindowsExist())
        return 0;
    std::istringstream words(commandTail);
    std::string word;
    while (words >> word) {
        if (word == "-window-id" || word == "--window-id") {
            std::string id;
            intptr_t window = 0;
            if (!(words >> id))
                break; // nothing after the option: the environment decides
            // Only the first option counts; a bad id does not fall back to the environment.
            return parseWindowId(id, window) ? window : kBadHostWindow;
        }
    }
    intptr_t window = 0;
    if (environmentValue && parseWindowId(environmentValue, window))
        return window;
    return 0;
}
