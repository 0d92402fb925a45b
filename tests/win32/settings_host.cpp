// A stand-in for the Screen Saver settings window, run under Wine by tests/win32/wine_tests.sh
// after the installer: settings_host SCR, SCR being the installed saver's Windows path. It
// shows a window of its own and presses "Settings..." as Windows does, starting "SCR /c:HWND"
// with its window's handle, then checks that the settings dialog belongs to it: owned by it,
// the host disabled while the dialog is open (modal) and enabled again after, the dialog
// placed over it; and that a second "/c:HWND" brings the open dialog forward instead of
// opening another. The host keeps its message loop running throughout, as the real one does:
// a modal dialog in another process talks to its owner. Prints "N passed, N failed".
#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"

namespace {

constexpr DWORD kStartMs = 120000; // Wine starts programs slowly on a loaded machine
constexpr DWORD kEndMs = 30000;

// Runs the message loop for up to ms, or until done() is true; returns done().
template <typename Done> bool pumpUntil(DWORD ms, Done done)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return true;
}

// Starts "SCR /c:HWND" and waits (pumping) for the launcher to end; its exit status, or -1.
int pressSettings(const std::string& scr, HWND host)
{
    std::string line = "\"" + scr + "\" /c:" + std::to_string(reinterpret_cast<uintptr_t>(host));
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    if (!CreateProcessA(scr.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    pumpUntil(kStartMs, [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
    DWORD status = 0;
    if (!GetExitCodeProcess(process.hProcess, &status) || status == STILL_ACTIVE)
        status = DWORD(-1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

struct DialogCount {
    int count = 0;
    HWND last = nullptr;
};

BOOL CALLBACK countDialog(HWND window, LPARAM found)
{
    char caption[64] = {0};
    char className[16] = {0};
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, className, sizeof className);
    if (std::string(caption) == "Sylvara Settings" && std::string(className) == "#32770" &&
        IsWindowVisible(window)) {
        DialogCount& dialogs = *reinterpret_cast<DialogCount*>(found);
        ++dialogs.count;
        dialogs.last = window;
    }
    return TRUE;
}

DialogCount settingsDialogs()
{
    DialogCount dialogs;
    EnumWindows(countDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

int runningCopies(const char* exe)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    int copies = 0;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        copies += lstrcmpiA(entry.szExeFile, exe) == 0;
    CloseHandle(snapshot);
    return copies;
}

HWND makeHost()
{
    WNDCLASSEXA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "SylvaraTestSettingsHost";
    RegisterClassExA(&windowClass);
    HWND host = CreateWindowExA(0, "SylvaraTestSettingsHost", "Screen Saver Settings (test host)",
                                WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 120, 520, 460, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(host);
    return host;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_host SCR\n");
        return 2;
    }
    std::string scr = argv[1];
    HWND host = makeHost();
    CHECK(host != nullptr);
    pumpUntil(500, [] { return false; });

    std::printf("Settings... opens the dialog owned by the host and modal to it\n");
    CHECK(pressSettings(scr, host) == 0);
    DialogCount dialogs;
    bool opened = pumpUntil(kStartMs, [&] { return (dialogs = settingsDialogs()).count > 0; });
    check(opened, "no settings dialog appeared");
    if (!opened)
        return finishTally();
    HWND dialog = dialogs.last;
    // The dialog disables its owner once it is up: wait for that positive sign.
    pumpUntil(kEndMs, [&] { return !IsWindowEnabled(host); });
    CHECK(GetWindow(dialog, GW_OWNER) == host);
    CHECK(!IsWindowEnabled(host));
    RECT hostRect, dialogRect;
    GetWindowRect(host, &hostRect);
    GetWindowRect(dialog, &dialogRect);
    int centreX = (dialogRect.left + dialogRect.right) / 2;
    int centreY = (dialogRect.top + dialogRect.bottom) / 2;
    int hostCentreX = (hostRect.left + hostRect.right) / 2;
    int hostCentreY = (hostRect.top + hostRect.bottom) / 2;
    check(std::abs(centreX - hostCentreX) <= 2 && std::abs(centreY - hostCentreY) <= 2,
          "the dialog's centre " + std::to_string(centreX) + "," + std::to_string(centreY) +
              " is not over the host's " + std::to_string(hostCentreX) + "," + std::to_string(hostCentreY));

    std::printf("a second Settings... brings the open dialog forward\n");
    CHECK(pressSettings(scr, host) == 0);
    // The second settings program has ended once a single copy runs again.
    CHECK(pumpUntil(kStartMs, [] { return runningCopies("config.exe") == 1; }));
    dialogs = settingsDialogs();
    check(dialogs.count == 1, std::to_string(dialogs.count) + " settings dialogs are open");
    CHECK(dialogs.last == dialog);

    std::printf("Cancel closes the dialog and gives the host back\n");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    CHECK(pumpUntil(kEndMs, [] { return settingsDialogs().count == 0; }));
    CHECK(pumpUntil(kEndMs, [&] { return IsWindowEnabled(host) != FALSE; }));
    CHECK(pumpUntil(kEndMs, [] { return runningCopies("config.exe") == 0; }));
    DestroyWindow(host);
    return finishTally();
}
