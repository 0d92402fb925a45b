// config.exe on Windows. Without arguments (as the saver's "/c" starts it) it is the settings
// dialog; with arguments it is the command-line program, writing to the console of whoever
// started it. A GUI program gets no console of its own, so it attaches to its parent's when
// its standard streams lead nowhere (output redirected to a file or pipe is kept as it is).
// One dialog at a time: a second start while one is open brings that one forward and ends.
// The dialog belongs to the window named by SYLVARA_SETTINGS_OWNER (the saver's "/c:HWND"):
// owned by it, modal to it and placed over it.
#include "config.h"
#include "config_dialog_win32.h"
#include "platform/win32/command_line_win32.h"

#include <windows.h>
#include <cstdio>
#include <cstdint>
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

// The open dialog of another config.exe, found by its caption; it may still be on its way up.
HWND findOpenDialog()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        HWND dialog = FindWindowA(MAKEINTATOM(32770), kConfigDialogCaption);
        if (dialog)
            return dialog;
        Sleep(50);
    }
    return nullptr;
}

HWND ownerFromEnvironment()
{
    const char* text = std::getenv("SYLVARA_SETTINGS_OWNER");
    if (!text || !*text)
        return nullptr;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    HWND owner = *end == '\0' ? reinterpret_cast<HWND>(static_cast<uintptr_t>(value)) : nullptr;
    // A handle that names no window (or went away) leaves the dialog on its own.
    return owner && IsWindow(owner) ? owner : nullptr;
}

int runSingleDialog()
{
    // Held until the process ends; Windows closes it then.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\Tavrix.Sylvara.Settings");
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND dialog = findOpenDialog()) {
            if (IsIconic(dialog))
                ShowWindow(dialog, SW_RESTORE);
            SetForegroundWindow(dialog);
        }
        return 0;
    }
    return runConfigDialog(settingsFilePath(), ownerFromEnvironment());
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Started by the saver's "/c", the command line is this program's path alone, unquoted:
    // "C:\Program Files\..." must not read as arguments.
    char self[MAX_PATH] = {0};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (__argc <= 1 || commandLineTail(GetCommandLineA(), self).empty())
        return runSingleDialog();
    attachParentConsole();
    return configMain(__argc, __argv);
}
