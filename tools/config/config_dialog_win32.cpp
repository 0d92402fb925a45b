// The settings dialog. Its template is built in memory (no resource compiler needed): a
// caption, the check boxes in two groups, the video mode list and the three buttons, in dialog
// units with the system's dialog font. The dialog reads the file once when it opens and keeps
// everything it holds (the two strings, the ignored integer); OK puts the controls into that
// record and writes it with the command-line program's own writer, so the file is replaced
// whole or not at all. A failed write is reported and the dialog stays open, so nothing the
// user chose is lost silently. Controls that cannot matter are greyed, never changed: the clock's
// options without the clock, the 24-hour choice under the analog dial, the Russian calendar
// without the calendar.
#include "config_dialog_win32.h"

#include "config.h"
#include "display/display.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct CheckBox {
    int id;
    bool Settings::*field;
    const char* label;
};

const CheckBox kCheckBoxes[] = {
    {kIdShowClock, &Settings::showClock, "Show the &clock"},
    {kIdAnalogClock, &Settings::analogClock, "&Analog clock (a dial with hands)"},
    {kIdClock24h, &Settings::clock24h, "&24-hour clock"},
    {kIdNearClock, &Settings::nearClock, "&Near clock (larger)"},
    {kIdShowCalendar, &Settings::showCalendar, "Show the ca&lendar"},
    {kIdRussianCalendar, &Settings::russianCalendar, "&Russian calendar (weeks from Monday)"},
    {kIdShowFrameRate, &Settings::showFrameRate, "Show the &frame rate"},
    {kIdQuitOnMouseMove, &Settings::quitOnMouseMove, "&Quit when the mouse moves"},
};

// Dialog-template writer: 16-bit words, items aligned to 32 bits.
struct TemplateWriter {
    std::vector<WORD> words;
};

void putText(TemplateWriter& writer, const char* text)
{
    for (const char* c = text; *c; ++c)
        writer.words.push_back(static_cast<unsigned char>(*c));
    writer.words.push_back(0);
}

void putDword(TemplateWriter& writer, DWORD value)
{
    writer.words.push_back(LOWORD(value));
    writer.words.push_back(HIWORD(value));
}

void putItem(TemplateWriter& writer, DWORD style, short x, short y, short cx, short cy, int id,
             WORD classAtom, const char* text)
{
    if (writer.words.size() % 2)
        writer.words.push_back(0);
    putDword(writer, style | WS_CHILD | WS_VISIBLE);
    putDword(writer, 0);
    writer.words.push_back(static_cast<WORD>(x));
    writer.words.push_back(static_cast<WORD>(y));
    writer.words.push_back(static_cast<WORD>(cx));
    writer.words.push_back(static_cast<WORD>(cy));
    writer.words.push_back(static_cast<WORD>(id));
    writer.words.push_back(0xFFFF);
    writer.words.push_back(classAtom);
    putText(writer, text);
    writer.words.push_back(0); // no creation data
}

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboBoxClass = 0x0085;
constexpr int kItemCount = 16;

std::vector<WORD> buildTemplate()
{
    TemplateWriter writer;
    putDword(writer, DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    putDword(writer, 0);
    writer.words.push_back(kItemCount);
    writer.words.push_back(0);   // x
    writer.words.push_back(0);   // y
    writer.words.push_back(250); // cx
    writer.words.push_back(190); // cy
    writer.words.push_back(0);   // no menu
    writer.words.push_back(0);   // the standard dialog class
    putText(writer, kConfigDialogCaption);
    writer.words.push_back(8);
    putText(writer, "MS Shell Dlg");

    putItem(writer, BS_GROUPBOX, 7, 5, 236, 66, -1, kButtonClass, "Clock");
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    putItem(writer, check, 15, 17, 220, 10, kIdShowClock, kButtonClass, kCheckBoxes[0].label);
    putItem(writer, check, 27, 30, 208, 10, kIdAnalogClock, kButtonClass, kCheckBoxes[1].label);
    putItem(writer, check, 27, 43, 208, 10, kIdClock24h, kButtonClass, kCheckBoxes[2].label);
    putItem(writer, check, 27, 56, 208, 10, kIdNearClock, kButtonClass, kCheckBoxes[3].label);
    putItem(writer, BS_GROUPBOX, 7, 75, 236, 40, -1, kButtonClass, "Calendar");
    putItem(writer, check, 15, 87, 220, 10, kIdShowCalendar, kButtonClass, kCheckBoxes[4].label);
    putItem(writer, check, 27, 100, 208, 10, kIdRussianCalendar, kButtonClass, kCheckBoxes[5].label);
    putItem(writer, check, 15, 121, 110, 10, kIdShowFrameRate, kButtonClass, kCheckBoxes[6].label);
    putItem(writer, check, 128, 121, 115, 10, kIdQuitOnMouseMove, kButtonClass, kCheckBoxes[7].label);
    putItem(writer, SS_LEFT, 15, 141, 60, 10, -1, kStaticClass, "&Video mode:");
    putItem(writer, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 78, 139, 165, 120, kIdResolution,
            kComboBoxClass, "");
    putItem(writer, BS_PUSHBUTTON | WS_TABSTOP, 7, 169, 60, 14, kIdDefaults, kButtonClass, "&Defaults");
    putItem(writer, BS_DEFPUSHBUTTON | WS_TABSTOP, 119, 169, 60, 14, IDOK, kButtonClass, "OK");
    putItem(writer, BS_PUSHBUTTON | WS_TABSTOP, 183, 169, 60, 14, IDCANCEL, kButtonClass, "Cancel");
    putItem(writer, SS_LEFT, 7, 155, 236, 10, -1, kStaticClass, "Escape always ends the screensaver.");
    return writer.words;
}

std::string resolutionText(int row)
{
    if (row == 0)
        return "The desktop's mode";
    const ResolutionRow& mode = ResolutionTable[row];
    return std::to_string(mode.width) + " x " + std::to_string(mode.height) + ", " +
           std::to_string(mode.bits) + " bits";
}

bool isChecked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void greyIrrelevant(HWND dialog)
{
    bool clock = isChecked(dialog, kIdShowClock);
    EnableWindow(GetDlgItem(dialog, kIdAnalogClock), clock);
    EnableWindow(GetDlgItem(dialog, kIdNearClock), clock);
    EnableWindow(GetDlgItem(dialog, kIdClock24h), clock && !isChecked(dialog, kIdAnalogClock));
    EnableWindow(GetDlgItem(dialog, kIdRussianCalendar), isChecked(dialog, kIdShowCalendar));
}

void closeDialog(HWND dialog, ConfigDialog& state, int result)
{
    state.closed = true;
    if (state.modal)
        EndDialog(dialog, result);
    else
        DestroyWindow(dialog);
}

void reportWithMessageBox(HWND dialog, const std::string& message)
{
    MessageBoxA(dialog, message.c_str(), kConfigDialogCaption, MB_OK | MB_ICONERROR);
}

void onOk(HWND dialog, ConfigDialog& state)
{
    Settings edited = controlsToSettings(dialog, state.file.settings);
    if (saveEditedSettings(state.path, state.file.settings, edited) != 0) {
        ReportFailureFn report = state.reportFailure ? state.reportFailure : reportWithMessageBox;
        report(dialog, "The settings could not be saved to " + state.path +
                           ". Nothing was changed; choose OK again or Cancel.");
        return;
    }
    state.file = readSettingsFile(state.path);
    state.saved = true;
    closeDialog(dialog, state, IDOK);
}

// An owned dialog stands centred over its owner (the Screen Saver settings window), kept
// within the work area of the owner's monitor; an unowned one is centred on the screen.
void placeOverOwner(HWND dialog)
{
    HWND owner = GetWindow(dialog, GW_OWNER);
    RECT box;
    GetWindowRect(dialog, &box);
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    RECT over;
    RECT work;
    MONITORINFO monitor;
    monitor.cbSize = sizeof monitor;
    if (owner && GetWindowRect(owner, &over) &&
        GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        work = monitor.rcWork;
    } else {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        over = work;
    }
    int x = over.left + (over.right - over.left - width) / 2;
    int y = over.top + (over.bottom - over.top - height) / 2;
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        HWND list = GetDlgItem(dialog, kIdResolution);
        for (int row = 0; row < kResolutionCount; ++row)
            SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(resolutionText(row).c_str()));
        settingsToControls(dialog, reinterpret_cast<ConfigDialog*>(lParam)->file.settings);
        placeOverOwner(dialog);
        return TRUE;
    }
    ConfigDialog* state = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!state)
        return FALSE;
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        switch (id) {
        case IDOK:
            onOk(dialog, *state);
            return TRUE;
        case IDCANCEL:
            closeDialog(dialog, *state, IDCANCEL);
            return TRUE;
        case kIdDefaults:
            settingsToControls(dialog, defaultSettings());
            return TRUE;
        case kIdShowClock:
        case kIdAnalogClock:
        case kIdShowCalendar:
            greyIrrelevant(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

} // namespace

void settingsToControls(HWND dialog, const Settings& settings)
{
    for (const CheckBox& box : kCheckBoxes)
        CheckDlgButton(dialog, box.id, settings.*box.field ? BST_CHECKED : BST_UNCHECKED);
    int32_t row = settings.resolutionIndex;
    // An index the saver does not know means the desktop's mode to it, and so here.
    SendDlgItemMessageA(dialog, kIdResolution, CB_SETCURSEL, row >= 0 && row < kResolutionCount ? row : 0, 0);
    greyIrrelevant(dialog);
}

Settings controlsToSettings(HWND dialog, const Settings& before)
{
    Settings settings = before;
    for (const CheckBox& box : kCheckBoxes)
        settings.*box.field = isChecked(dialog, box.id);
    LRESULT row = SendDlgItemMessageA(dialog, kIdResolution, CB_GETCURSEL, 0, 0);
    bool beforeShown = before.resolutionIndex >= 0 && before.resolutionIndex < kResolutionCount;
    // An unknown index shown as the desktop's mode stays as it was unless another row is chosen.
    if (row != CB_ERR && (beforeShown || row != 0))
        settings.resolutionIndex = static_cast<int32_t>(row);
    return settings;
}

HWND createConfigDialog(ConfigDialog& state, HWND owner)
{
    std::vector<WORD> words = buildTemplate();
    state.file = readSettingsFile(state.path);
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), owner, dialogProc,
                                      reinterpret_cast<LPARAM>(&state));
}

int runConfigDialog(const std::string& path, HWND owner)
{
    if (path.empty()) {
        MessageBoxA(owner, "The folder for the settings file cannot be found or created.",
                    kConfigDialogCaption, MB_OK | MB_ICONERROR);
        return 1;
    }
    ConfigDialog state;
    state.path = path;
    state.modal = true;
    std::vector<WORD> words = buildTemplate();
    state.file = readSettingsFile(state.path);
    INT_PTR result =
        DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(words.data()),
                                owner, dialogProc, reinterpret_cast<LPARAM>(&state));
    if (result == -1) {
        MessageBoxA(owner, "The settings dialog cannot be shown.", kConfigDialogCaption,
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    return 0;
}
