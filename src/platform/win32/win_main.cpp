// The Windows entry of the saver. Windows hands a GUI program its command line whole; the tail
// after the program's own name goes to the dispatch exactly as Windows gives it, quotes and all,
// so "/p 1234", "/c:5678" and "/s" reach it as the screensaver machinery wrote them.
// SDL is linked without its SDLmain, so its module handle is given here, as SDLmain would.
#include "shell/entry.h"

#include <windows.h>

extern "C" void SDL_SetModuleHandle(void* handle);

namespace {

// The command line after the program's name and the blanks that follow it. The name is
// quoted ("C:\Program Files\...\Sylvara.scr") or ends at the first blank.
std::string commandLineTail(const char* line)
{
    const char* p = line;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SDL_SetModuleHandle(instance);
    return sylvaraMain(commandLineTail(GetCommandLineA()));
}
