// The installed Windows saver under Wine, on a virtual X server of its own (1024 x 768, the
// root painted a colour no program draws), checked the way the Linux end-to-end tests check the
// native one: from screenshots and input events. A native program: scripts/test-windows builds
// it against the test support library and runs it with WINEPREFIX set to a prefix where the
// installer has run and no Wine process is left running (so that Wine's desktop comes up on
// this server).
//   wine_saver_check SCR [SCREENSHOT.png]
// SCR is the saver's Windows path (C:\windows\system32\Sylvara.scr). Checks, in order:
//   no arguments: the scene covers the screen, leaves move, the calendar (upper right) and the
//     clock (lower right) are drawn; Escape ends it with status 0 and the window goes;
//   /s: the launcher starts the saver, which draws, and waits for it; Escape ends both, status 0;
//   /c: the launcher returns at once with status 0 and the settings dialog opens;
//   two /s: the second ends at once with status 0 while the first draws on; one Escape ends
//     the saver and leaves no window (no black screen) behind;
//   "Path" naming a folder that is gone: /s, /c and the saver itself each show a message box
//     captioned "Sylvara" (dismissed with Enter) and end with their usual status (0, 0, 1),
//     the reason naming the registry key as Windows does.
// Prints "N passed, N failed".
#include "support/e2e_support.h"
#include "win32/check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kStartMs = 180000; // Wine's first start in a prefix is slow on a loaded machine
constexpr int kEndMs = 60000;

// The overlay's text (calendar digits, clock digits) is a warm cream that none of the three
// landscapes holds in these corners; a leaf passing by is red, orange, yellow or green.
double creamShare(const Screenshot& shot, const Area& area)
{
    int cream = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const unsigned char* p = &shot.rgb[(size_t(y) * size_t(shot.width) + size_t(x)) * 3];
            int r = p[0], g = p[1], b = p[2];
            if (r >= 225 && g >= 200 && b >= 150 && r - b >= 15 && r - b <= 100 && r >= g)
                ++cream;
        }
    }
    return double(cream) / double(area.width * area.height);
}

const Area kCalendarCorner{kWidth - 240, 0, 240, 270};
const Area kClockCorner{kWidth - 320, kHeight - 110, 320, 110};
const Area kLowerLeft{0, kHeight - 110, 320, 110};
// Where the first leaves are a few seconds after the start: the sky, clear of the overlay.
const Area kSky{130, 0, kWidth - 400, 300};

std::string windowNamed(const VirtualScreen& screen, const std::string& name)
{
    ProgramResult found = runProgram(findInPath("xdotool"), {"search", "--name", name},
                                     environmentWith({{"DISPLAY", screen.display}}));
    return found.status == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

// What a failed wait for the picture left: whether the program still runs, how much of the
// screen was drawn, and its error output.
std::string afterFailure(const VirtualScreen& screen, ChildProcess& program, bool drawn)
{
    if (drawn)
        return "";
    Screenshot shot = takeScreenshot(screen);
    std::string running =
        isRunning(program) ? "still running" : "ended with " + std::to_string(exitCode(program));
    return ": " + running + ", drawn share " + std::to_string(drawnShare(shot)) + "; " +
           standardError(program);
}

void checkFullScreenSaver(const VirtualScreen& screen, const std::string& wine, const std::string& scr,
                          const std::string& shotPath)
{
    std::printf("the saver with no arguments\n");
    ChildProcess saver;
    check(startChild(saver, wine, {scr}, environmentWith({{"DISPLAY", screen.display}})), "wine started");
    bool drawn = waitForDrawnScreen(screen, saver, 0.99, kStartMs);
    check(drawn, "the scene is drawn over the whole screen" + afterFailure(screen, saver, drawn));
    if (!drawn)
        return;
    sleepMs(4000); // let leaves into the sky
    Screenshot first = takeScreenshot(screen);
    sleepMs(1500);
    Screenshot second = takeScreenshot(screen);
    check(colourShare(first, wholeScreen(first), kScreenBackground, 8) == 0.0, "the bare root shows through");
    check(colourShare(first, wholeScreen(first), 0x000000, 8) < 0.001, "black areas on the screen");
    check(meanDifference(first, second, kSky) > 0.3, "the leaves do not move");
    double calendar = creamShare(first, kCalendarCorner);
    double clock = creamShare(first, kClockCorner);
    check(calendar > 0.02, "no calendar in the upper right: " + std::to_string(calendar));
    check(clock > 0.04, "no clock in the lower right: " + std::to_string(clock));
    check(creamShare(first, kLowerLeft) < 0.01, "overlay text in the lower left");
    if (!shotPath.empty()) {
        writePpm(first, shotPath + ".ppm");
        std::system(
            ("convert '" + shotPath + ".ppm' '" + shotPath + "' && rm -f '" + shotPath + ".ppm'").c_str());
    }

    check(pressKey(screen, "Escape"), "xdotool key Escape");
    auto escaped = std::chrono::steady_clock::now();
    check(waitForExit(saver, kEndMs), "still running after Escape");
    // For information (the closing note's figure), never a condition: the machine may be loaded.
    std::printf("escape_to_exit_ms %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - escaped)
                                           .count()));
    check(exitCode(saver) == 0, "exit status " + std::to_string(exitCode(saver)) + " after Escape");
    sleepMs(500);
    Screenshot after = takeScreenshot(screen);
    check(colourShare(after, wholeScreen(after), kScreenBackground) == 1.0, "the window stayed");
}

void checkRunMode(const VirtualScreen& screen, const std::string& wine, const std::string& scr)
{
    std::printf("/s starts the saver and waits for it\n");
    ChildProcess launcher;
    check(startChild(launcher, wine, {scr, "/s"}, environmentWith({{"DISPLAY", screen.display}})),
          "wine started");
    bool drawn = waitForDrawnScreen(screen, launcher, 0.99, kStartMs);
    check(drawn, "the started saver draws" + afterFailure(screen, launcher, drawn));
    if (!drawn)
        return;
    sleepMs(1000);
    check(isRunning(launcher), "the launcher did not wait for the saver");
    check(pressKey(screen, "Escape"), "xdotool key Escape");
    check(waitForExit(launcher, kEndMs), "the launcher still runs after the saver's Escape");
    check(exitCode(launcher) == 0, "launcher exit status " + std::to_string(exitCode(launcher)));
}

void checkConfigureMode(const VirtualScreen& screen, const std::string& wine, const std::string& scr)
{
    std::printf("/c starts the settings dialog and returns\n");
    ChildProcess launcher;
    check(startChild(launcher, wine, {scr, "/c"}, environmentWith({{"DISPLAY", screen.display}})),
          "wine started");
    check(waitForExit(launcher, kStartMs), "the launcher waited for the settings program");
    check(exitCode(launcher) == 0, "launcher exit status " + std::to_string(exitCode(launcher)));
    std::string dialog;
    for (int waited = 0; dialog.empty() && waited < kStartMs; waited += 500) {
        dialog = windowNamed(screen, "Sylvara Settings");
        if (dialog.empty())
            sleepMs(500);
    }
    check(!dialog.empty(), "no settings dialog appeared");
    if (dialog.empty())
        return;
    // The caption's close button, as a window manager sends it: the dialog's Cancel.
    check(requestWindowClose(screen, std::stoul(dialog)), "close request sent");
    bool gone = false;
    for (int waited = 0; !gone && waited < kEndMs; waited += 250) {
        gone = windowNamed(screen, "Sylvara Settings").empty();
        if (!gone)
            sleepMs(250);
    }
    check(gone, "the dialog did not close on its close button");
}

// xdotool's id of the message box captioned exactly "Sylvara", once one shows; "" after the
// guard time.
std::string awaitMessageBox(const VirtualScreen& screen, ChildProcess& program)
{
    for (int waited = 0; waited < kStartMs; waited += 250) {
        std::string box = windowNamed(screen, "^Sylvara$");
        if (!box.empty() || !isRunning(program))
            return box;
        sleepMs(250);
    }
    return "";
}

void checkTwoSavers(const VirtualScreen& screen, const std::string& wine, const std::string& scr)
{
    std::printf("a second /s while the saver runs ends at once\n");
    ChildProcess first;
    check(startChild(first, wine, {scr, "/s"}, environmentWith({{"DISPLAY", screen.display}})),
          "wine started");
    bool drawn = waitForDrawnScreen(screen, first, 0.99, kStartMs);
    check(drawn, "the first saver draws" + afterFailure(screen, first, drawn));
    if (!drawn)
        return;
    ChildProcess second;
    check(startChild(second, wine, {scr, "/s"}, environmentWith({{"DISPLAY", screen.display}})),
          "wine started");
    check(waitForExit(second, kStartMs), "the second /s still runs");
    check(exitCode(second) == 0, "the second /s ended with status " + std::to_string(exitCode(second)));
    check(isRunning(first), "the first saver ended with the second");
    check(pressKey(screen, "Escape"), "xdotool key Escape");
    check(waitForExit(first, kEndMs), "the first saver still runs after Escape");
    check(exitCode(first) == 0, "the first saver ended with status " + std::to_string(exitCode(first)));
    sleepMs(500);
    Screenshot after = takeScreenshot(screen);
    check(colourShare(after, wholeScreen(after), kScreenBackground) == 1.0,
          "a window stayed after one Escape: bare root share " +
              std::to_string(colourShare(after, wholeScreen(after), kScreenBackground)));
}

// Points "Path" at a folder that is not there (or, with an empty folder, back at the installation).
bool setInstallFolder(const std::string& wine, const std::string& folder)
{
    ProgramResult result = runProgram(wine,
                                      {"reg", "add", "HKLM\\Software\\Tavrix\\Sylvara\\Settings", "/v",
                                       "Path", "/t", "REG_SZ", "/d", folder, "/f", "/reg:64"},
                                      environmentWith({}));
    return result.status == 0;
}

void checkFailuresShow(const VirtualScreen& screen, const std::string& wine, const std::string& scr)
{
    std::printf("start-up failures show a message box\n");
    ProgramResult query = runProgram(
        wine, {"reg", "query", "HKLM\\Software\\Tavrix\\Sylvara\\Settings", "/v", "Path", "/reg:64"},
        environmentWith({}));
    std::string installed;
    size_t at = query.out.find("REG_SZ");
    if (at != std::string::npos) {
        installed = query.out.substr(at + 6);
        installed.erase(0, installed.find_first_not_of(" \t"));
        installed.erase(installed.find_last_not_of(" \t\r\n") + 1);
    }
    check(!installed.empty(), "the installed \"Path\" could not be read: " + query.out);
    check(setInstallFolder(wine, "C:\\Gone\\"), "reg add Path");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"/s", {scr, "/s"}, 0},
        {"/c", {scr, "/c"}, 0},
        {"the saver itself", {scr}, 1},
    };
    for (const Case& c : cases) {
        ChildProcess program;
        check(startChild(program, wine, c.args, environmentWith({{"DISPLAY", screen.display}})),
              "wine started");
        std::string box = awaitMessageBox(screen, program);
        check(!box.empty(),
              std::string(c.what) + ": no message box \"Sylvara\" appeared; " +
                  (isRunning(program) ? "still running" : "ended with " + std::to_string(exitCode(program))));
        if (!box.empty()) {
            check(isRunning(program), std::string(c.what) + ": ended before the box was dismissed");
            // The box takes the focus as it opens; focusing it again costs nothing.
            xdotool(screen, {"windowfocus", "--sync", box});
            check(pressKey(screen, "Return"), "xdotool key Return");
        }
        check(waitForExit(program, kEndMs), std::string(c.what) + ": still running after Enter");
        check(exitCode(program) == c.status,
              std::string(c.what) + ": exit status " + std::to_string(exitCode(program)));
        std::string error = standardError(program);
        check(error.find("the registry key HKEY_LOCAL_MACHINE\\Software\\Tavrix\\Sylvara\\Settings") !=
                  std::string::npos,
              std::string(c.what) + ": the reason does not name the registry key: " + error);
        check(error.find("C:\\Gone\\") != std::string::npos,
              std::string(c.what) + ": the reason does not name the folder: " + error);
    }
    check(setInstallFolder(wine, installed), "reg add Path back");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: wine_saver_check SCR [SCREENSHOT.png]\n");
        return 2;
    }
    std::string wine = findInPath("wine");
    std::string scr = argv[1];
    // One X server for all: Wine keeps a prefix's desktop on the display it first opened.
    VirtualScreen screen(kWidth, kHeight);
    checkFullScreenSaver(screen, wine, scr, argc > 2 ? argv[2] : "");
    checkRunMode(screen, wine, scr);
    checkConfigureMode(screen, wine, scr);
    checkTwoSavers(screen, wine, scr);
    checkFailuresShow(screen, wine, scr);
    return finishTally();
}
