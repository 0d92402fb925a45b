#include "shell/entry.h"

#include "shell/app_state.h"
#include "shell/host_window.h"
#include "shell/main_loop.h"
#include "shell/preview.h"
#include "shell/scene_assembly.h"
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

    if (line.word.size() >= 2 && (line.word[1] == 's' || line.word[1] == 'S'))
        line.mode = Mode::Run;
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

void runSaver(intptr_t hostWindow)
{
    int hostWidth = 0, hostHeight = 0;
    if (hostWindow) {
        // A host that names a window which is already gone, or an id that cannot name one
        // (kBadHostWindow), has nothing to show us in.
        if (!hostWindowSize(hostWindow, hostWidth, hostHeight))
            std::exit(1);
        putEnvironment("SDL_WINDOWID=" + std::to_string(static_cast<unsigned long long>(hostWindow)));
        setEmbeddedDisplay(true);
        // Watched before SDL opens its display: SDL passes on the X errors it does not expect to
        // the handler it found, so a host window that goes away while the display is being made
        // counts as destroyed instead of ending the process through Xlib's default handler.
        watchHostWindow(hostWindow);
        if (hostWindowGone())
            std::exit(0);
    }
    watchTerminationRequest();

    setBaseDirectory(appState.resourceManager, asString(appState.installDir));
    appState.settings = new Settings(loadSettingsFile(settingsFilePath()).settings);
    Settings& settings = *appState.settings;
    if (hostWindow) {
        appState.display = openDisplay(hostWidth, hostHeight, 32);
    } else {
        appState.display = openDisplay(modeWidth(settings), modeHeight(settings), modeBits(settings));
    }
    SceneAssembly assembly;
    buildScene(assembly);
    runMainLoop();
}

int sylvaraMain(const std::string& commandTail)
{
    CommandLine line = parseCommandLine(commandTail);
    switch (line.mode) {
    case Mode::Run:
        putEnvironment("SDL_VIDEO_ALLOW_SCREENSAVER=1");
        startInstalledProgram(appState.installDir, std::string("Sylvara") + executableSuffix(), true);
        return 0;
    case Mode::Configure:
        startInstalledProgram(appState.installDir, std::string("config") + executableSuffix(), false);
        return 0;
    case Mode::Preview:
        return runPreview(line.handle, line.handleRead);
    case Mode::Saver:
        runSaver(findHostWindow(commandTail, std::getenv("XSCREENSAVER_WINDOW")));
        return 0;
    }
    return 0;
}
