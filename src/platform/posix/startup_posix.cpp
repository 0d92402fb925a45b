// POSIX side of the start-up services: the reason of a failure is on standard error already,
// and the screensaver daemon (XScreenSaver, MATE's) starts one saver at a time itself.
#include "platform/platform.h"

void showStartupError(const std::string&, const std::string&) {}

bool claimSaverInstance()
{
    return true;
}
