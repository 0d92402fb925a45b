// The Windows monitor layout: monitors as Windows reports them in its virtual screen, whose
// origin lies left of or above the primary monitor when another monitor is there, given
// relative to the saver's window at that origin; and the live desktop read the same way.
#include "platform/win32/monitors_win32.h"

#include <windows.h>
#include <cstdio>
#include <string>

#include "check.h"

void testMonitors()
{
    std::printf("monitors in the virtual screen\n");
    struct Case {
        const char* what;
        std::vector<VirtualMonitor> monitors;
        int virtualLeft, virtualTop;
        std::vector<MonitorArea> expected;
    };
    const Case cases[] = {
        {"one monitor", {{0, 0, 1024, 768, true}}, 0, 0, {{0, 0, 1024, 768, true}}},
        {"secondary left of the primary",
         {{0, 0, 1920, 1080, true}, {-1280, 56, 0, 1080, false}},
         -1280,
         0,
         {{1280, 0, 1920, 1080, true}, {0, 56, 1280, 1024, false}}},
        {"secondary above the primary",
         {{0, 0, 1920, 1080, true}, {0, -1440, 2560, 0, false}},
         0,
         -1440,
         {{0, 1440, 1920, 1080, true}, {0, 0, 2560, 1440, false}}},
        {"an empty monitor is left out",
         {{0, 0, 800, 600, true}, {800, 0, 800, 600, false}},
         0,
         0,
         {{0, 0, 800, 600, true}}},
    };
    for (const Case& c : cases) {
        std::vector<MonitorArea> got = monitorsInVirtualScreen(c.monitors, c.virtualLeft, c.virtualTop);
        bool same = got.size() == c.expected.size();
        for (size_t i = 0; same && i < got.size(); ++i)
            same = got[i].x == c.expected[i].x && got[i].y == c.expected[i].y &&
                   got[i].width == c.expected[i].width && got[i].height == c.expected[i].height &&
                   got[i].primary == c.expected[i].primary;
        check(same, std::string("monitors: ") + c.what);
    }

    // The desktop Wine shows: every monitor lies within the virtual screen, one is primary, and
    // the window spanning it is placed at its origin.
    int width = 0, height = 0;
    std::vector<MonitorArea> live = listMonitors(width, height);
    std::printf("%d monitor(s) in a virtual screen of %d x %d\n", int(live.size()), width, height);
    CHECK(!live.empty());
    CHECK(width == GetSystemMetrics(SM_CXVIRTUALSCREEN) && height == GetSystemMetrics(SM_CYVIRTUALSCREEN));
    int primaries = 0;
    for (const MonitorArea& m : live) {
        primaries += m.primary;
        check(m.x >= 0 && m.y >= 0 && m.x + m.width <= width && m.y + m.height <= height,
              "monitor at " + std::to_string(m.x) + "," + std::to_string(m.y) +
                  " lies within the virtual screen");
    }
    CHECK(primaries == 1);
    int spanWidth = 0, spanHeight = 0;
    CHECK(prepareSpanningWindow(spanWidth, spanHeight));
    CHECK(spanWidth == width && spanHeight == height);
    char position[64] = {0};
    GetEnvironmentVariableA("SDL_VIDEO_WINDOW_POS", position, sizeof position);
    CHECK(std::string(position) == std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)) + "," +
                                       std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)));
}
