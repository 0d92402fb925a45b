// Windows has no hack protocol of this kind: the screensaver machinery runs "/s" and the saver
// takes the screen itself. These answer "no host window" and "no request".
#include "platform/platform.h"

bool hostWindowsExist()
{
    return false;
}
bool hostWindowSize(intptr_t, int&, int&)
{
    return false;
}
void watchHostWindow(intptr_t) {}
bool hostWindowGone()
{
    return false;
}
void guardHostWindowStart(bool) {}
bool hostWindowResized(int&, int&)
{
    return false;
}
void watchTerminationRequest() {}
bool terminationRequested()
{
    return false;
}

bool hostWindowDrawable(intptr_t, std::string&)
{
    return true;
}

void watchDisplayConnection() {}
