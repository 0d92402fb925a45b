// Whether the saver's window can be seen, on Windows: not while it is minimised, nor while the
// monitor is off. The window asks for the console display's power notifications
// (RegisterPowerSettingNotification); SDL hands the window messages on as SDL_SYSWMEVENT, and
// the loop passes each to noteWindowMessage, which keeps the last state reported.
#include "platform/platform.h"

#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// GUID_CONSOLE_DISPLAY_STATE, spelt out so that no GUID library is needed.
const GUID kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

HWND drawnWindow = nullptr;
bool monitorOff = false;

// Looked up at run time: a system without it (before Vista, some Wine builds) still runs the
// saver, only without the monitor's notifications.
using RegisterPowerSettingFn = HANDLE(WINAPI*)(HANDLE, LPCGUID, DWORD);

} // namespace

void watchOutputVisibility()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || !info.window)
        return;
    drawnWindow = info.window;
    monitorOff = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    auto registerPowerSetting = reinterpret_cast<RegisterPowerSettingFn>(
        user32 ? reinterpret_cast<void*>(GetProcAddress(user32, "RegisterPowerSettingNotification"))
               : nullptr);
    if (registerPowerSetting)
        registerPowerSetting(drawnWindow, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

bool outputUnseen()
{
    return drawnWindow && (monitorOff || IsIconic(drawnWindow));
}

void waitWhileUnseen(uint32_t milliseconds)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

void noteWindowMessage(const SDL_SysWMmsg* message)
{
    if (!message || message->msg != WM_POWERBROADCAST || message->wParam != PBT_POWERSETTINGCHANGE)
        return;
    const POWERBROADCAST_SETTING* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(message->lParam);
    if (setting && IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) &&
        setting->DataLength >= sizeof(DWORD)) {
        DWORD state = 0; // 0 off, 1 on, 2 dimmed
        CopyMemory(&state, setting->Data, sizeof state);
        monitorOff = state == 0;
    }
}
