#include "shell/entry.h"

#include "shell/app_state.h"
#include "shell/frame_pacer.h"
#include "shell/host_window.h"
#include "shell/main_loop.h"
#include "shell/preview.h"
#include "shell/run_options.h"
#include "shell/scene_assembly.h"
#include "platform/platform.h"
#include "platform/printable_text.h"
#include "scene/mesh_part.h"
#include "scene/scene_state.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

CommandLine parseCommandLine(const std::string& tail)
{
    CommandLine line;
    size_t pos = 0;
    while (pos < tail.size() && std::isspace(static_cast<unsigned char>(tail[pos])))
        ++pos;
    size_t start = pos;
    while (pos < tail.size() && !std::isspace(static_cast<unsigned char>(tail[pos])))
        ++pos;
    line.word = tail.substr(start, pos - start);

    // The handle: a signed decimal integer after optional white space, as a stream reads it.
    while (pos < tail.size() && std::isspace(static_cast<unsigned char>(tail[pos])))
        ++pos;
    if (pos < tail.size()) {
        const char* begin = tail.c_str() + pos;
        char* end = nullptr;
        errno = 0;
        long long value = std::strtoll(begin, &end, 10);
        if (end != begin && errno == 0) {
            line.handle = value;
            line.handleRead = true;
        }
    }

    // "/c:HWND", as the Screen Saver settings write it: the window the dialog belongs to.
    if (line.word.size() > 3 && (line.word[1] == 'c' || line.word[1] == 'C') && line.word[2] == ':') {
        const char* begin = line.word.c_str() + 3;
        char* end = nullptr;
        errno = 0;
        long long value = std::strtoll(begin, &end, 10);
        if (*end == '\0' && errno == 0 && std::isdigit(static_cast<unsigned char>(*begin))) {
            line.handle = value;
            line.handleRead = true;
        }
    }

    if (line.word.size() >= 2 && (line.word[1] == 's' || line.word[1] == 'S'))
        line.mode = Mode::StartSaver;
    else if (line.word.size() >= 2 && (line.word[1] == 'c' || line.word[1] == 'C'))
        line.mode = Mode::Configure;
    else if (line.word == "/p" || line.word == "/P")
        line.mode = Mode::Preview;
    else
        line.mode = Mode::Saver;
    return line;
}

std::string joinArguments(int argc, char** argv)
{
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            tail += ' ';
        tail += argv[i];
    }
    return tail;
}

static constexpr uint32_t kInputGrabWaitMs = 5000; // how long a full-screen start waits for the input

// Ends the start-up with status 1 and the one line that says what is wrong (on Windows also
// in a message box, with the advice).
[[noreturn]] static void failStart(const std::string& message, const std::string& advice = kReinstallAdvice)
{
    std::fprintf(stderr, "Sylvara: %s\n", message.c_str());
    showStartupError(message, advice);
    std::exit(1);
}

// Starts the installed program, or says why it could not be started (the launcher's own exit
// status stays 0: the screensaver machinery reads nothing from it).
static void startCompanion(const std::string& name, bool wait)
{
    if (startInstalledProgram(appState.installDir, name, wait))
        return;
    std::string message;
    if (!appState.installDir.present)
        message = "cannot start " + name + ": there is no \"Path\" value (" +
                  machineRegistryValueAbsence(kSettingsKey, "Path") + ")";
    else
        message = "cannot start " + installPath(appState.installDir, name) + " (\"Path\" is \"" +
                  asString(appState.installDir) + "\" in " +
                  machineRegistryValueLocation(kSettingsKey, "Path") + ")";
    std::fprintf(stderr, "Sylvara: %s\n", message.c_str());
    showStartupError(message, kReinstallAdvice);
}

// What stat says of a path, in the words a start-up line uses.
enum class PathState { Folder, Other, Missing, LinkLoop };
static PathState pathState(const std::string& path)
{
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error == std::errc::too_many_symbolic_link_levels)
        return PathState::LinkLoop;
    if (std::filesystem::is_directory(status))
        return PathState::Folder;
    return std::filesystem::exists(status) ? PathState::Other : PathState::Missing;
}

// A saver that cannot find its packs would take the screen only to leave it black. The
// installation folder is checked before the display opens, and a failure names the folder
// looked in and where it came from, so that the user knows what to fix. Every byte of the
// value and the paths is shown escaped: the line stays one line whatever "Path" holds.
static void checkInstallation()
{
    std::string location = printableText(machineRegistryValueLocation(kSettingsKey, "Path"));
    std::string folder = asString(appState.installDir);
    std::string shown = printableText(folder);
    std::string source = appState.installDir.present
                             ? "\"Path\" is \"" + shown + "\" in " + location
                             : "there is no \"Path\" value (" +
                                   printableText(machineRegistryValueAbsence(kSettingsKey, "Path")) + ")";
    // The packs resolve against the current folder when "Path" gives none.
    bool ownFolder = !folder.empty() && folder[0] != noBaseDirectory[0];
    std::error_code error;
    if (ownFolder) {
        // "dir/" of a plain file reads as missing: the folder is judged without its separators.
        std::string bare = folder;
        while (bare.size() > 1 && bare.back() == pathSeparator())
            bare.pop_back();
        const char* fault = nullptr;
        switch (pathState(bare)) {
        case PathState::Folder:
            break;
        case PathState::Other:
            fault = "is not a folder";
            break;
        case PathState::Missing:
            fault = "does not exist";
            break;
        case PathState::LinkLoop:
            fault = "is a loop of symbolic links";
            break;
        }
        if (fault)
            failStart("the installation folder \"" + shown + "\" " + fault + " (\"Path\" in " + location +
                      ")");
    }
    std::string where =
        ownFolder ? shown
                  : "the current folder " + printableText(std::filesystem::current_path(error).string());
    // Only looked for, not opened: reading it is the resource manager's job, and that says what
    // is wrong with a pack that is there but cannot be read.
    std::string pack = (ownFolder ? folder : std::string()) + "main.pak";
    PathState state = pathState(pack);
    if (state == PathState::LinkLoop)
        failStart("cannot open the packs: main.pak in " + where + " is a loop of symbolic links; " + source);
    if (state != PathState::Other) {
        std::string hint;
        if (ownFolder && folder.back() != pathSeparator())
            hint = std::string(" (\"Path\" must end with ") + pathSeparator() + ")";
        failStart("cannot find the packs: no main.pak in " + where + "; " + source + hint);
    }
}

void runSaver(intptr_t hostWindow, const RunOptions& options)
{
    // First of all: a signal at any moment of the start ends the saver at once and cleanly.
    watchTerminationRequest();
    // A second full-screen saver would only cover the first, and leave its black window behind
    // when the first Escape ends one of them.
    if (!hostWindow && !options.window && !claimSaverInstance())
        std::exit(0);
    checkInstallation();
    watchDisplayConnection();
    int hostWidth = 0, hostHeight = 0;
    if (hostWindow) {
        // A host that names a window which is already gone, or an id that cannot name one,
        // has nothing to show us in.
        if (hostWindow == kBadHostWindow)
            failStart("\"-window-id\" is not followed by a window id", "");
        if (!hostWindowSize(hostWindow, hostWidth, hostHeight)) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(hostWindow));
            failStart(std::string("there is no window ") + id + " to draw into", "");
        }
        std::string why;
        if (!hostWindowDrawable(hostWindow, why)) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(hostWindow));
            failStart(std::string("cannot draw into the window ") + id + ": " + why, "");
        }
        putEnvironment("SDL_WINDOWID=" + std::to_string(static_cast<unsigned long long>(hostWindow)));
        // Watched before SDL opens its display: SDL passes on the X errors it does not expect to
        // the handler it found, so a host window that goes away while the display is being made
        // counts as destroyed instead of ending the process through Xlib's default handler.
        watchHostWindow(hostWindow);
        if (hostWindowGone())
            std::exit(0);
    }
    seedRandom(static_cast<uint64_t>(hostWindow));

    setBaseDirectory(sceneState.resourceManager, asString(appState.installDir));
    appState.settings = new Settings(loadSettingsFile(settingsFilePath()).settings);
    Settings& settings = *appState.settings;
    applyRunOptions(options, settings);
    // A host window decides the size; --window has nothing more to say then.
    bool ownWindow = options.window && !hostWindow;
    // The background's picture is the largest piece of work before the first frame: it is
    // decoded on a thread of its own while the display opens, which is mostly waiting.
    SceneAssembly assembly;
    chooseBackground(assembly);
    decodeModelPictureAhead("main.pak", assembly.backgroundName);
    appState.displayOpenedAt = monotonicMilliseconds();
    if (hostWindow) {
        appState.display = openDisplay(hostWidth, hostHeight, 32, DisplayTarget::Window);
    } else if (ownWindow) {
        int width = 0, height = 0;
        windowSize(options, settings, width, height);
        appState.display = openDisplay(width, height, 32, DisplayTarget::Window);
        SDL_WM_SetCaption("Sylvara", "Sylvara");
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        // Another program's grab of the pointer or the keyboard (an open menu, another
        // full-screen program) would keep the full screen waiting for as long as it lasts.
        armInputGrabLimit(kInputGrabWaitMs);
        appState.display = openDisplay(modeWidth(settings), modeHeight(settings), modeBits(settings));
        if (const char* refused = inputGrabRefused()) {
            closeDisplay(appState.display);
            failStart(std::string("cannot take the ") + refused +
                      " for the full screen: another program holds it (waited " +
                      std::to_string(kInputGrabWaitMs / 1000) + " s)");
        }
    }
    // Asked once the mode is set: a full-screen mode may have changed the display's rate.
    int frameLimit = options.maxFps >= 0 ? options.maxFps : defaultFrameLimit(displayRefreshRate());
    buildScene(assembly);
    releasePack(sceneState.resourceManager, "main.pak"); // the early decode's reference
    runMainLoop(assembly, frameLimit, ownWindow);
}

int sylvaraMain(const std::string& commandTail)
{
    CommandLine line = parseCommandLine(commandTail);
    switch (line.mode) {
    case Mode::StartSaver:
        putEnvironment("SDL_VIDEO_ALLOW_SCREENSAVER=1");
        startCompanion(std::string("Sylvara") + executableSuffix(), true);
        return 0;
    case Mode::Configure:
        // The window that asked ("/c:HWND") owns the dialog; the settings program is started
        // without a command line, so it learns the handle from its environment.
        if (line.handleRead && line.handle > 0)
            putEnvironment("SYLVARA_SETTINGS_OWNER=" + std::to_string(line.handle));
        // From a terminal the settings menu needs the keyboard: it runs in the foreground and
        // the command returns when it ends. Started by a desktop, the command returns at once.
        startCompanion(std::string("config") + executableSuffix(), standardInputIsTerminal());
        return 0;
    case Mode::Preview:
        watchDisplayConnection();
        return runPreview(line.handle, line.handleRead);
    case Mode::Saver: {
        RunOptions options;
        std::string error;
        if (!parseRunOptions(commandTail, options, error)) {
            std::fprintf(stderr, "Sylvara: %s\n%s", error.c_str(), runOptionsUsage());
            return 2;
        }
        if (options.help) {
            std::fputs(runOptionsUsage(), stdout);
            return 0;
        }
        runSaver(findHostWindow(commandTail, std::getenv("XSCREENSAVER_WINDOW")), options);
        // What is left after this is the process's own end: the runtime's and the system's.
        const char* eventReport = std::getenv("SYLVARA_REPORT_EVENTS");
        if (eventReport && *eventReport && std::strcmp(eventReport, "0") != 0)
            reportShutdownStep("main returned");
        return 0;
    }
    }
    return 0;
}
