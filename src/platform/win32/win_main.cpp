// The Windows entry of the saver. Windows hands a program its command line whole; the tail
// after the program's own name goes to the dispatch exactly as Windows gives it, quotes and all,
// so "/p 1234", "/c:5678" and "/s" reach it as the screensaver machinery wrote them.
// SDL is linked without its SDLmain, so its module handle is given here, as SDLmain would.
// mingw-w64 starts a GUI-subsystem program through main as well, so the saver's one main
// (src/shell/main.cpp) serves Windows too.
#include "platform/platform.h"
#include "platform/win32/command_line_win32.h"

#include <windows.h>

extern "C" void SDL_SetModuleHandle(void* handle);

bool systemCommandTail(std::string& tail)
{
    SDL_SetModuleHandle(GetModuleHandleA(nullptr));
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    tail = commandLineTail(GetCommandLineA(), self);
    return true;
}
