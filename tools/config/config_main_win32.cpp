// config.exe on Windows. Without arguments (as the saver's "/c" starts it) it is the settings
// dialog; with arguments it is the command-line program, writing to the console of whoever
// started it. A GUI program gets no console of its own, so it attaches to its parent's when
// its standard streams lead nowhere (output redirected to a file or pipe is kept as it is).
#include "config.h"
#include "config_dialog_win32.h"
#include "platform/win32/command_line_win32.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace {

bool leadsSomewhere(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void attachParentConsole()
{
    bool out = leadsSomewhere(STD_OUTPUT_HANDLE);
    bool err = leadsSomewhere(STD_ERROR_HANDLE);
    bool in = leadsSomewhere(STD_INPUT_HANDLE);
    if ((out && err && in) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        std::freopen("CONOUT$", "w", stdout);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
    if (!in)
        std::freopen("CONIN$", "r", stdin);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Started by the saver's "/c", the command line is this program's path alone, unquoted:
    // "C:\Program Files\..." must not read as arguments.
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (__argc <= 1 || commandLineTail(GetCommandLineA(), self).empty())
        return runConfigDialog(settingsFilePath(), nullptr);
    attachParentConsole();
    return configMain(__argc, __argv);
}
