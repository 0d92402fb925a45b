// The settings dialog of config.exe on Windows: every option of the settings file on one
// page, eight check boxes and the video mode as a drop-down list, with OK (write and close),
// Cancel (close, write nothing) and Defaults (the defaults into the controls, nothing written).
#pragma once

#include "shell/settings.h"

#include <windows.h>
#include <string>

constexpr const char* kConfigDialogCaption = "Sylvara Settings";

// Control ids, for the dialog's own code and for the tests that drive it with messages.
constexpr int kIdShowClock = 101;
constexpr int kIdAnalogClock = 102;
constexpr int kIdClock24h = 103;
constexpr int kIdNearClock = 104;
constexpr int kIdShowCalendar = 105;
constexpr int kIdRussianCalendar = 106;
constexpr int kIdShowFrameRate = 107;
constexpr int kIdQuitOnMouseMove = 108;
constexpr int kIdResolution = 109;
constexpr int kIdDefaults = 110;

using ReportFailureFn = void (*)(HWND dialog, const std::string& message);

// One open dialog: the file it edits and what became of it.
struct ConfigDialog {
    std::string path;    // the settings file
    SettingsFile file;   // as read when the dialog opened; OK writes it with the new options
    bool modal = true;   // modal: EndDialog; otherwise DestroyWindow closes it
    bool saved = false;  // OK wrote the file
    bool closed = false; // OK or Cancel closed the dialog
    ReportFailureFn reportFailure = nullptr; // a failed write; null: a message box
};

// Shows the dialog for the settings file at path and returns when it is closed: 0 when the
// file was written or nothing was asked to be, 1 when the folder could not be found or the
// dialog could not be made (both said in a message box). With an owner the dialog is modal to
// it (the owner is disabled while it is open) and placed over it.
int runConfigDialog(const std::string& path, HWND owner);
// Opens the dialog without its own message loop; state must outlive the window.
HWND createConfigDialog(ConfigDialog& state, HWND owner);

void settingsToControls(HWND dialog, const Settings& settings);
Settings controlsToSettings(HWND dialog, const Settings& before); // before: what the controls cannot show
