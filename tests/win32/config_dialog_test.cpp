// The settings dialog of config.exe, driven in this process with the window messages a user's
// clicks produce (BM_CLICK on check boxes and buttons, a list selection with its notification):
// what the controls show for a file, what OK writes, that Cancel writes nothing, Defaults, a
// failed write, and the greying of options that cannot matter. Run under Wine by
// scripts/test-windows; prints "N passed, N failed".
#include "../../tools/config/config.h"
#include "../../tools/config/config_dialog_win32.h"
#include "display/display.h"

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"

// The per-process temporary folder made by main before any test runs; every settings file the
// tests write lies inside it.
static std::string folder;
// Counted by countFailure. testFailedWriteKeepsDialog resets it just before the one OK that is
// meant to fail.
static int failuresReported = 0;

// Installed by open as the dialog's failure report, so a failed write is counted instead of shown
// to a user; the window and message are not used.
static void countFailure(HWND, const std::string&)
{
    ++failuresReported;
}

// Reads the whole file in binary. A missing file gives an empty vector, so a comparison with
// expected bytes simply fails.
static std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

static bool fileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Replaces the file with exactly these bytes; binary mode keeps the bytes free of line-ending
// translation.
static void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A layout-1 file with strings and an ignored integer that only the settings program keeps.
static SettingsFile sampleFile()
{
    SettingsFile file;
    file.firstString = "first string";
    file.secondString = "2nd";
    file.ignored = 77;
    file.settings.showFrameRate = true;
    file.settings.showClock = true;
    file.settings.analogClock = true;
    file.settings.clock24h = false;
    file.settings.nearClock = false;
    file.settings.showCalendar = true;
    file.settings.russianCalendar = true;
    file.settings.quitOnMouseMove = false;
    // Row 3 lies inside the dialog's list. Each boolean is set so that the clicks in
    // testOkWritesEverything flip it to a known opposite.
    file.settings.resolutionIndex = 3;
    return file;
}

// Compares only the nine fields the dialog shows; the file's strings and ignored integer are
// checked separately.
static bool sameSettings(const Settings& a, const Settings& b)
{
    return a.showFrameRate == b.showFrameRate && a.showClock == b.showClock &&
           a.analogClock == b.analogClock && a.clock24h == b.clock24h && a.nearClock == b.nearClock &&
           a.showCalendar == b.showCalendar && a.russianCalendar == b.russianCalendar &&
           a.quitOnMouseMove == b.quitOnMouseMove && a.resolutionIndex == b.resolutionIndex;
}

// BM_CLICK toggles a check box or presses a button and sends the parent its WM_COMMAND before
// returning, so the dialog's handlers have run when this returns.
static void click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// CB_SETCURSEL alone does not notify the parent, so the CBN_SELCHANGE that a user's pick would
// cause is sent by hand, with the combo box as lParam.
static void chooseResolution(HWND dialog, int row)
{
    HWND list = GetDlgItem(dialog, kIdResolution);
    SendMessageA(list, CB_SETCURSEL, row, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kIdResolution, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// Messages that the dialog posts to itself (the caption's close button posts its Cancel).
static void pumpMessages()
{
    MSG message;
    // Drains the queue without waiting; testCancelWritesNothing relies on it after WM_CLOSE, whose
    // Cancel is posted rather than handled at once.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

static bool checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

static bool enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

static int shownResolution(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, kIdResolution, CB_GETCURSEL, 0, 0));
}

// The dialog is made modeless so that the test keeps control and drives it with messages; a null
// result means it could not be created.
static HWND open(ConfigDialog& state, const std::string& path)
{
    state.path = path;
    state.modal = false;
    state.reportFailure = countFailure;
    HWND dialog = createConfigDialog(state, nullptr);
    if (dialog)
        ShowWindow(dialog, SW_SHOW);
    return dialog;
}

static void testFileToControls()
{
    std::printf("the controls show the file\n");
    std::string path = folder + "\\shown_cfg";
    writeFile(path, encodeSettingsFile(sampleFile()));
    ConfigDialog state;
    HWND dialog = open(state, path);
    CHECK(dialog != nullptr);
    CHECK(checked(dialog, kIdShowFrameRate));
    CHECK(checked(dialog, kIdShowClock));
    CHECK(checked(dialog, kIdAnalogClock));
    CHECK(!checked(dialog, kIdClock24h));
    CHECK(!checked(dialog, kIdNearClock));
    CHECK(checked(dialog, kIdShowCalendar));
    CHECK(checked(dialog, kIdRussianCalendar));
    CHECK(!checked(dialog, kIdQuitOnMouseMove));
    CHECK(shownResolution(dialog) == 3);
    CHECK(SendDlgItemMessageA(dialog, kIdResolution, CB_GETCOUNT, 0, 0) == kResolutionCount);
    click(dialog, IDCANCEL);
    // Cancel both marks the state closed and destroys the window.
    CHECK(state.closed && !IsWindow(dialog));
}

static void testOkWritesEverything()
{
    std::printf("OK writes the controls and keeps the rest of the file\n");
    std::string path = folder + "\\ok_cfg";
    writeFile(path, encodeSettingsFile(sampleFile()));
    ConfigDialog state;
    HWND dialog = open(state, path);
    click(dialog, kIdShowFrameRate);   // off
    click(dialog, kIdAnalogClock);     // off
    click(dialog, kIdClock24h);        // on
    click(dialog, kIdNearClock);       // on
    click(dialog, kIdRussianCalendar); // off
    click(dialog, kIdQuitOnMouseMove); // on
    chooseResolution(dialog, 9);
    // Clicks and a list choice change only the controls; the file keeps the sample's bytes until
    // OK.
    CHECK(fileBytes(path) == encodeSettingsFile(sampleFile())); // nothing written before OK
    click(dialog, IDOK);
    CHECK(state.saved && state.closed && !IsWindow(dialog));
    std::vector<unsigned char> bytes = fileBytes(path);
    SettingsFile written = decodeSettingsFile(bytes.data(), bytes.size());
    Settings expected;
    expected.showFrameRate = false;
    expected.showClock = true;
    expected.analogClock = false;
    expected.clock24h = true;
    expected.nearClock = true;
    expected.showCalendar = true;
    expected.russianCalendar = false;
    expected.quitOnMouseMove = true;
    expected.resolutionIndex = 9;
    CHECK(sameSettings(written.settings, expected));
    CHECK(written.firstString == "first string" && written.secondString == "2nd" && written.ignored == 77);
    // The fixed part is 28 bytes, as the string-less file in testDefaults shows, and the strings
    // add 12 for "first string" and 3 for "2nd".
    CHECK(bytes.size() == 28 + 12 + 3);
    // No .new file may be left beside the settings file after the save.
    CHECK(!fileExists(path + ".new"));
}

static void testCancelWritesNothing()
{
    std::printf("Cancel writes nothing\n");
    std::string path = folder + "\\cancel_cfg";
    std::vector<unsigned char> before = encodeSettingsFile(sampleFile());
    writeFile(path, before);
    ConfigDialog state;
    HWND dialog = open(state, path);
    click(dialog, kIdShowClock);
    // Defaults and a new resolution before Cancel must not reach the file either.
    click(dialog, kIdDefaults);
    chooseResolution(dialog, 1);
    click(dialog, IDCANCEL);
    CHECK(state.closed && !state.saved && !IsWindow(dialog));
    CHECK(fileBytes(path) == before);

    // A path with no file behind it: closing without OK must not create the file or a .new file
    // beside it.
    std::string absent = folder + "\\never_cfg";
    ConfigDialog second;
    dialog = open(second, absent);
    click(dialog, kIdShowFrameRate);
    SendMessageA(dialog, WM_CLOSE, 0, 0); // the caption's close button
    pumpMessages();
    CHECK(second.closed && !second.saved);
    CHECK(!fileExists(absent) && !fileExists(absent + ".new"));
}

static void testDefaults()
{
    std::printf("Defaults\n");
    std::string path = folder + "\\defaults_cfg";
    writeFile(path, encodeSettingsFile(sampleFile()));
    ConfigDialog state;
    HWND dialog = open(state, path);
    click(dialog, kIdDefaults);
    Settings defaults = defaultSettings();
    // The controls are read back over the sample's settings, and after Defaults they must equal
    // defaultSettings.
    CHECK(sameSettings(controlsToSettings(dialog, sampleFile().settings), defaults));
    // Defaults shows the first resolution row.
    CHECK(shownResolution(dialog) == 0);
    CHECK(fileBytes(path) == encodeSettingsFile(sampleFile()));
    click(dialog, IDOK);
    std::vector<unsigned char> bytes = fileBytes(path);
    SettingsFile written = decodeSettingsFile(bytes.data(), bytes.size());
    CHECK(sameSettings(written.settings, defaults));
    CHECK(written.firstString == "first string" && written.ignored == 77);

    std::printf("no file: the defaults, and OK makes the file\n");
    std::string fresh = folder + "\\fresh_cfg";
    ConfigDialog second;
    dialog = open(second, fresh);
    CHECK(sameSettings(controlsToSettings(dialog, Settings()), defaults));
    click(dialog, IDOK);
    bytes = fileBytes(fresh);
    // A default SettingsFile has no string bytes, so the new file is the bare 28 bytes.
    CHECK(bytes.size() == 28);
    written = decodeSettingsFile(bytes.data(), bytes.size());
    CHECK(sameSettings(written.settings, defaults));
}

static void testUnknownResolutionKept()
{
    std::printf("a resolution index the dialog cannot show\n");
    struct Case {
        int chosen; // -1: the list is left alone
        int32_t expected;
    };
    // Index 42 has no row, so the list shows row 0. An untouched list keeps 42 on OK, while
    // picking row 5 writes 5.
    const Case cases[] = {{-1, 42}, {5, 5}};
    for (const Case& c : cases) {
        std::string path = folder + "\\unknown_cfg";
        SettingsFile file = sampleFile();
        file.settings.resolutionIndex = 42;
        writeFile(path, encodeSettingsFile(file));
        ConfigDialog state;
        HWND dialog = open(state, path);
        CHECK(shownResolution(dialog) == 0); // the saver takes the desktop's mode for it
        if (c.chosen >= 0)
            chooseResolution(dialog, c.chosen);
        click(dialog, IDOK);
        std::vector<unsigned char> bytes = fileBytes(path);
        CHECK(decodeSettingsFile(bytes.data(), bytes.size()).settings.resolutionIndex == c.expected);
    }
}

static void testFailedWriteKeepsDialog()
{
    std::printf("a failed write is reported and the dialog stays open\n");
    // The folder does not exist, so the write at OK cannot succeed.
    std::string path = folder + "\\no such folder\\cfg";
    ConfigDialog state;
    HWND dialog = open(state, path);
    failuresReported = 0;
    click(dialog, kIdShowFrameRate);
    click(dialog, IDOK);
    CHECK(failuresReported == 1);
    CHECK(!state.saved && !state.closed && IsWindow(dialog));
    // A failed OK neither closes the dialog nor resets what the user chose.
    CHECK(checked(dialog, kIdShowFrameRate)); // the user's choice is still there
    click(dialog, IDCANCEL);
    CHECK(!IsWindow(dialog));
}

static void testGreying()
{
    std::printf("options that cannot matter are greyed\n");
    struct Case {
        bool clock, analog, calendar;
        bool analogEnabled, clock24hEnabled, nearEnabled, russianEnabled;
    };
    // Per case: the clock, analog and calendar settings written, then whether the analog, 24-hour,
    // near-clock and Russian calendar boxes are enabled. The show-clock and show-calendar boxes
    // stay enabled in every case.
    const Case cases[] = {
        {true, false, true, true, true, true, true},
        {true, true, true, true, false, true, true},     // the dial has no 24-hour form
        {false, false, true, false, false, false, true}, // no clock: none of its options
        {true, false, false, true, true, true, false},   // no calendar: not its variant
    };
    std::string path = folder + "\\grey_cfg";
    for (const Case& c : cases) {
        SettingsFile file;
        file.settings.showClock = c.clock;
        file.settings.analogClock = c.analog;
        file.settings.showCalendar = c.calendar;
        writeFile(path, encodeSettingsFile(file));
        ConfigDialog state;
        HWND dialog = open(state, path);
        CHECK(enabled(dialog, kIdAnalogClock) == c.analogEnabled);
        CHECK(enabled(dialog, kIdClock24h) == c.clock24hEnabled);
        CHECK(enabled(dialog, kIdNearClock) == c.nearEnabled);
        CHECK(enabled(dialog, kIdRussianCalendar) == c.russianEnabled);
        CHECK(enabled(dialog, kIdShowClock) && enabled(dialog, kIdShowCalendar));
        click(dialog, IDCANCEL);
    }
    // Clicking changes the greying at once, and a greyed option keeps its value.
    SettingsFile file;
    file.settings.clock24h = true;
    writeFile(path, encodeSettingsFile(file));
    ConfigDialog state;
    HWND dialog = open(state, path);
    // Trace: the file has clock24h on. Turning analog on greys 24-hour but leaves it checked.
    // Turning the clock off greys analog and near-clock. Turning it on again enables analog, while
    // 24-hour stays grey because analog is still on.
    click(dialog, kIdAnalogClock);
    CHECK(!enabled(dialog, kIdClock24h) && checked(dialog, kIdClock24h));
    click(dialog, kIdShowClock);
    CHECK(!enabled(dialog, kIdAnalogClock) && !enabled(dialog, kIdNearClock));
    click(dialog, kIdShowClock);
    CHECK(enabled(dialog, kIdAnalogClock) && !enabled(dialog, kIdClock24h));
    click(dialog, IDCANCEL);
}

int main()
{
    char temp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA's result ends in a backslash, so the name is appended directly. The process id
    // keeps runs that overlap apart.
    folder = std::string(temp) + "sylvara-dialog-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);

    testFileToControls();
    testOkWritesEverything();
    testCancelWritesNothing();
    testDefaults();
    testUnknownResolutionKept();
    testFailedWriteKeepsDialog();
    testGreying();

    // The exit status is 0 only if something passed and nothing failed.
    return finishTally();
}
