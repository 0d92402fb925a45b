// The one door to the operating system. Everything that differs between Windows and POSIX
// sits behind these functions; posix/ and win32/ hold one implementation each, chosen by the
// build. The contract is shaped after the Windows services: a machine-wide registry string,
// the common application-data folder, starting a companion program, the process
// environment, and the preview pane's child window painted point by point.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Registry value types, as the Windows registry reports them.
constexpr uint32_t kRegistryString = 1; // REG_SZ

// A machine-wide registry value. On POSIX, HKEY_LOCAL_MACHINE\A\B\C value V is the file
// <root>/A/B/C/V; its bytes are the string, and a terminating zero is added on read.
// Returns false (data untouched) when the key or the value is missing.
bool readMachineRegistryValue(const std::string& subKey, const std::string& valueName,
                              std::vector<unsigned char>& data, uint32_t& type);
// Where that value is kept, for messages: its file on POSIX, the key and value name on Windows.
std::string machineRegistryValueLocation(const std::string& subKey, const std::string& valueName);
// Where a missing value was looked for, for messages: "no file <file>" on POSIX, "in the
// registry key HKEY_LOCAL_MACHINE\<subKey>" on Windows.
std::string machineRegistryValueAbsence(const std::string& subKey, const std::string& valueName);

// A start-up failure that the user must see. Windows, where a GUI program's standard error is
// shown to nobody: a message box captioned "Sylvara" with the reason and, unless empty, the
// advice on a line of its own; returns when it is dismissed (OK, Enter or Escape). This
// process's own windows are hidden first so that none covers the box. POSIX: nothing, the
// reason is on standard error, where a terminal or the screensaver daemon's log shows it.
void showStartupError(const std::string& reason, const std::string& advice);
// The advice for a failure of the installation itself (a value, folder or pack missing).
constexpr const char* kReinstallAdvice = "Reinstalling Sylvara repairs its installation.";

// One full-screen saver at a time. True for the first caller in the user's session, which then
// holds the claim until it ends; false while another process holds it. Always true on POSIX,
// where the screensaver daemon starts one saver itself.
bool claimSaverInstance();

// The application-data folder shared by all users, created if missing; no trailing separator.
// Empty when it cannot be found or made.
std::string commonAppDataFolder();

// Starts the program at path with no command line (it sees only its own path) in workDir
// (empty: the caller's current folder).
// With wait, returns only after the program has ended. False when it could not be started.
bool startProgram(const std::string& path, const std::string& workDir, bool wait);

// Puts "NAME=VALUE" into this process's environment, inherited by programs started later.
void putEnvironment(const std::string& nameValue);

char pathSeparator();           // '\\' on Windows, '/' on POSIX
const char* executableSuffix(); // ".exe" on Windows, "" on POSIX
// The SDL video driver that carries OpenGL on this platform ("x11" on POSIX); "" lets SDL choose.
const char* openGlVideoDriver();
// The refresh rate of the display the saver draws on, in Hz (rounded); 0 when it cannot be told.
int displayRefreshRate();

// One monitor of the screen, in pixels from the screen's top-left corner.
struct MonitorArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false; // the one the user marked as primary
};
// The monitors that make up the screen the full-screen mode covers, and that screen's size in
// pixels; empty (and 0 x 0) when they cannot be read or the platform does not tell.
std::vector<MonitorArea> listMonitors(int& screenWidth, int& screenHeight);
// Where SDL's full-screen mode would leave monitors uncovered (Windows: it takes the primary
// one alone), the full-screen saver is a borderless window over the whole desktop instead:
// prepareSpanningWindow tells SDL where to put it and gives its size in pixels, and
// raiseSpanningWindow, called once the window is made, lifts it above every other window.
// prepareSpanningWindow is false (and raiseSpanningWindow does nothing) where SDL's full-screen
// mode covers the whole screen (POSIX: the X screen with all its monitors).
bool prepareSpanningWindow(int& width, int& height);
void raiseSpanningWindow();
// The full-screen saver's last step before its process ends: true where the platform leaves the
// window (and the GL context) for the process's end to take down, having restored the display's
// mode first when modeChanged (SDL's full-screen mode). On Windows hiding the window on the way
// out gains nothing, since the window goes with the process at once, and costs up to 2 s under
// Wine: it waits for a window manager to confirm the window was shown before it hides it, and
// an X server without one never does. False (POSIX): SDL_Quit takes everything down.
bool leaveWindowToProcessEnd(bool modeChanged);

// The preview pane. The host window is named by the integer handle given after "/p": an HWND
// on Windows, an X11 window id on POSIX (the display is $DISPLAY).
using PreviewPaintFn = void (*)(void* surface); // paints the child window through setPreviewPixel

// Measures the host's client area in pixels; false when the handle names no window.
bool previewHostClientSize(intptr_t host, int& width, int& height);
// Makes the child window covering (0, 0, width, height) of the host, stores its handle in
// *window (when not null) before the first paint, and runs the message loop until the child
// window is destroyed; returns the exit status (0). The child's background is the class
// background colour (the system's scroll-bar colour). A paint request calls paint with a
// surface valid only during that call. Returns 1 when the child window could not be made.
int runPreviewWindow(intptr_t host, int width, int height, PreviewPaintFn paint, intptr_t* window = nullptr);
// One pixel of the child window, as SetPixelV does; colour is 0x00BBGGRR. Points outside the
// window are clipped.
void setPreviewPixel(void* surface, int x, int y, uint32_t colour);

// Drawing into a window that another program owns (XScreenSaver hands its hacks one).
bool hostWindowsExist(); // false where no such protocol exists (Windows): the words are then ordinary
bool hostWindowSize(intptr_t window, int& width, int& height); // false when there is no such window
void watchHostWindow(intptr_t window);                         // from now on, notice the window's destruction
bool hostWindowGone(); // the watched window was destroyed (or can no longer be drawn to)
// Whether an existing host window can be drawn into; false, with the reason in a few words, for
// one that takes no drawing (an X InputOnly window, or one without a depth).
bool hostWindowDrawable(intptr_t window, std::string& why);
// From now on, losing the connection to the display (its server ended or dropped us) ends the
// process at once with kLostDisplayStatus and one line, "Sylvara: lost the connection to the X
// display NAME (...)", instead of the windowing library's own message. Nothing on Windows.
constexpr int kLostDisplayStatus = 1;
void watchDisplayConnection();
// While on, a crash with the watched window gone ends the process with status 0: SDL 2 (under
// sdl12-compat) reads the attributes of a foreign window without checking that it still exists.
void guardHostWindowStart(bool on);
// The watched window's new size in pixels, once after each change; false while it keeps its size.
bool hostWindowResized(int& width, int& height);
// SIGTERM, SIGINT and SIGHUP become a request; SIGPIPE is ignored. Until endStartup, a request
// ends the process at once with status 0 (nothing of the scene is up yet to be taken down, and
// the start-up may wait inside SDL or read a large pack without looking at the request).
void watchTerminationRequest();
void endStartup();           // from now on a request only waits for terminationRequested
bool terminationRequested(); // a request came after endStartup

// The full-screen mode's input grab. SDL 1.2 waits for the pointer for as long as another
// program holds it, at the start and whenever its window takes the focus back. Once armed (for
// the rest of the run), a pointer or keyboard grab that keeps failing for waitMs, or while a
// termination is requested, is given up on: SDL goes on without it.
void armInputGrabLimit(uint32_t waitMs);
const char* inputGrabRefused(); // "pointer" or "keyboard" once one was given up on, else nullptr

// Time that only moves forward, at the rate of real time, whatever is done to the wall clock
// (set back or forward by a person or by time synchronisation). From an arbitrary origin.
uint64_t monotonicNanoseconds();
uint32_t monotonicMilliseconds(); // the same in milliseconds, wrapping after 49.7 days
uint64_t processIdentity();       // the process id
// The calling thread, and only it, gives way to the process's other threads and to other
// programs: it runs on what they leave (POSIX: nice 10; Windows: below normal). For work done
// ahead on a thread of its own, so that on a machine of few cores it does not slow down what
// it is meant to run beside.
void lowerThreadPriority();

// Whether anybody can see what the saver draws: the window SDL draws into is unmapped (or an
// ancestor is), wholly covered by other windows, or the display is powered down (X: the DPMS
// extension's state; Windows: a minimised window, or the monitor-power notification).
struct SDL_SysWMmsg;
void watchOutputVisibility(); // after the video mode is set; nothing is ever unseen without it
bool outputUnseen();          // looks at what was reported since; cheap enough for every frame
// Sleeps at most milliseconds, waking early when the window system reports anything.
void waitWhileUnseen(uint32_t milliseconds);
void noteWindowMessage(const SDL_SysWMmsg* message); // the window messages SDL passes on (Windows)

// The program's entry. Windows: readies the process for SDL (which runs without its own main)
// and gives the command line after the program's name exactly as the system wrote it, quotes
// and all; true. POSIX: false, and the caller joins its arguments instead.
bool systemCommandTail(std::string& tail);

// Command-line tools.
bool standardStreamsAreTerminal(); // standard input and output are both interactive terminals
bool standardInputIsTerminal();    // standard input is an interactive terminal
bool flushFileToDisk(FILE* file);  // written data reached the disk; false on a write error
