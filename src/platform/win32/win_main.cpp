// The Windows entry of the saver. Windows hands a GUI program its command line whole; the tail
// after the program's own name goes to the dispatch exactly as Windows gives it, quotes and all,
// so "/p 1234", "/c:5678" and "/s" reach it as the screensaver machinery wrote them.
// SDL is linked without its SDLmain, so its module handle is given here, as SDLmain would.
#include "platform/win32/command_line_win32.h"
#include "shell/entry.h"

#include <windows.h>

extern "C" void SDL_SetModuleHandle(void* handle);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    SDL_SetModuleHandle(instance);
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    return sylvaraMain(commandLineTail(GetCommandLineA(), self));
}
