// Windows side of the start-up services. A failure shows a message box, because a program of
// the GUI subsystem has no console to print on. The one-saver rule is a named mutex in the
// session's namespace: the first saver creates it and holds it until the process ends (Windows
// closes the handle then, even after a crash); a second one finds it already there.
#include "platform/platform.h"

#include <windows.h>

namespace {

BOOL CALLBACK hideWindow(HWND window, LPARAM)
{
    ShowWindow(window, SW_HIDE);
    return TRUE;
}

} // namespace

void showStartupError(const std::string& reason, const std::string& advice)
{
    // A full-screen window of ours that is already up would stand over the box.
    EnumThreadWindows(GetCurrentThreadId(), hideWindow, 0);
    std::string text = reason;
    if (!advice.empty())
        text += "\r\n\r\n" + advice;
    MessageBoxA(nullptr, text.c_str(), "Sylvara", MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

bool claimSaverInstance()
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\Tavrix.Sylvara.Saver");
    if (!mutex)
        return true; // the rule cannot be kept: better a saver than none
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    return true; // held (never closed) for the rest of the process
}
