// Opening the display: SDL video, a GL mode asked with 4x multisampling and, when the driver
// refuses that, once more without it; then the fixed GL state, the 45-degree projection and
// the corner point from which the scene assembly anchors the overlay against the screen edges.
// On a full screen made of several monitors (one X screen spanning two side by side, say, or
// on Windows a borderless window over the whole virtual screen) the picture still fills the
// whole window, but the overlay area shrinks to the primary monitor so that the calendar and
// clock stand in its corners rather than at the far ends of the desktop.
#include "display/display.h"

#include "platform/platform.h"

#include <SDL.h>
#include <GL/glu.h>
#include <GL/glext.h> // GL 1.2 and 1.3 names; Windows' gl.h stops at 1.1
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const ResolutionRow ResolutionTable[kResolutionCount] = {
    {0, 0, 0},       {640, 480, 32},  {800, 600, 32},   {1024, 768, 32},  {1152, 864, 32},
    {1280, 800, 32}, {1280, 960, 32}, {1280, 1024, 32}, {1400, 1050, 32}, {1600, 1200, 32},
};

static void failDisplay(const char* format)
{
    // A watched host window that went away while the display was being made ends the saver as
    // its destruction does later: quietly, with status 0.
    if (hostWindowGone()) {
        SDL_Quit();
        std::exit(0);
    }
    char reason[512];
    std::snprintf(reason, sizeof reason, format, SDL_GetError());
    std::fputs(reason, stderr);
    SDL_Quit();
    std::string line = reason;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    showStartupError(line, "");
    std::exit(1);
}

void applyFixedGlState()
{
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.9f);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_EXT_separate_specular_color"))
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void setupProjection(Display& display, int width, int height)
{
    if (height == 0)
        height = 1;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect, 0.1f, 250.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluUnProject(0.0, 0.0, -1.0, modelview, projection, viewport, &display.cornerPoint[0],
                 &display.cornerPoint[1], &display.cornerPoint[2]);
    display.overlayArea = PixelRect{0, 0, width, height};
}

PixelRect overlayAreaFor(const std::vector<MonitorArea>& monitors, int screenWidth, int screenHeight,
                         int width, int height)
{
    PixelRect whole{0, 0, width, height};
    // A mode other than the desktop's (or a window of its own size) is one picture on one monitor.
    if (monitors.size() < 2 || width != screenWidth || height != screenHeight)
        return whole;
    const MonitorArea* chosen = nullptr;
    for (const MonitorArea& m : monitors)
        if (m.primary) {
            chosen = &m;
            break;
        }
    for (size_t i = 0; !chosen && i < monitors.size(); ++i)
        if (monitors[i].x == 0 && monitors[i].y == 0)
            chosen = &monitors[i];
    if (!chosen)
        chosen = &monitors[0];
    // Clipped to the window, so that a monitor reported partly off the screen cannot push the
    // overlay outside it; an empty result falls back to the whole window.
    int left = std::max(chosen->x, 0);
    int top = std::max(chosen->y, 0);
    int right = std::min(chosen->x + chosen->width, width);
    int bottom = std::min(chosen->y + chosen->height, height);
    if (right <= left || bottom <= top)
        return whole;
    return PixelRect{left, top, right - left, bottom - top};
}

// spanning: a borderless window where the platform puts it (over every monitor) instead of
// SDL's full-screen mode.
static void setVideoMode(Display& display, DisplayTarget target, bool spanning)
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    Uint32 flags = SDL_OPENGL | SDL_FULLSCREEN | SDL_HWSURFACE | SDL_ASYNCBLIT;
    if (target == DisplayTarget::Window || spanning)
        flags &= ~static_cast<Uint32>(SDL_FULLSCREEN);
    if (spanning)
        flags |= SDL_NOFRAME;
    if (info && info->blit_hw)
        flags |= SDL_HWACCEL;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
    // Swaps held to the display's refresh, where the driver offers it; the main loop's frame
    // limit covers the drivers that do not.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);

    if (SDL_SetVideoMode(display.width, display.height, 32, flags)) {
        glEnable(GL_MULTISAMPLE);
    } else {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 0);
        if (!SDL_SetVideoMode(display.width, display.height, 32, flags))
            failDisplay("Video mode set failed: %s\n");
    }
    applyFixedGlState();
    setupProjection(display, display.width, display.height);
}

Display* openDisplay(int width, int height, int bits, DisplayTarget target)
{
    // A driver the user chose through SDL_VIDEODRIVER is kept.
    const char* driver = openGlVideoDriver();
    if (*driver && !std::getenv("SDL_VIDEODRIVER"))
        putEnvironment(std::string("SDL_VIDEODRIVER=") + driver);
    // For SDL 1.2 as sdl12-compat provides it (SDL 1.2's interface on SDL 2), classic SDL 1.2
    // ignores both: GL may draw into a host's window only when that is asked for, and a mode
    // smaller than the screen is shown as it is instead of scaled into an offset, clipped square.
    if (!std::getenv("SDL_VIDEO_FOREIGN_WINDOW_OPENGL"))
        putEnvironment("SDL_VIDEO_FOREIGN_WINDOW_OPENGL=1");
    if (!std::getenv("SDL12COMPAT_OPENGL_SCALING"))
        putEnvironment("SDL12COMPAT_OPENGL_SCALING=0");
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        failDisplay("Video initialization failed: %s\n");
    Display* display = new Display;
    // The desktop's own mode on a platform whose full-screen mode would leave monitors bare.
    int spanWidth = 0;
    int spanHeight = 0;
    bool spanning = target == DisplayTarget::FullScreen && width == 0 && height == 0 && bits == 0 &&
                    prepareSpanningWindow(spanWidth, spanHeight);
    if (spanning) {
        display->width = spanWidth;
        display->height = spanHeight;
        display->bits = 32;
    } else if (width == 0 && height == 0 && bits == 0) {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        display->width = info->current_w;
        display->height = info->current_h;
        display->bits = info->vfmt ? info->vfmt->BitsPerPixel : 32;
    } else {
        display->width = width;
        display->height = height;
        display->bits = bits;
    }
    guardHostWindowStart(true);
    setVideoMode(*display, target, spanning);
    guardHostWindowStart(false);
    display->fullScreen = target == DisplayTarget::FullScreen;
    display->spanning = spanning;
    if (spanning)
        raiseSpanningWindow();
    if (target == DisplayTarget::FullScreen) {
        int screenWidth = 0;
        int screenHeight = 0;
        std::vector<MonitorArea> monitors = listMonitors(screenWidth, screenHeight);
        display->overlayArea =
            overlayAreaFor(monitors, screenWidth, screenHeight, display->width, display->height);
    }
    SDL_ShowCursor(SDL_DISABLE);
    return display;
}

void resizeDisplay(Display& display, int width, int height)
{
    display.width = width;
    display.height = height;
    setupProjection(display, width, height);
}

void closeDisplay(Display* display)
{
    // The full screen's window may be left for the process's end to take down (Windows), the
    // display's mode restored first when SDL had changed it.
    if (display && display->fullScreen && leaveWindowToProcessEnd(!display->spanning))
        return;
    SDL_Quit();
}

double viewEdgeX(const Display& display, double z)
{
    return display.cornerPoint[0] * z / display.cornerPoint[2];
}

double viewEdgeY(const Display& display, double z)
{
    return display.cornerPoint[1] * z / display.cornerPoint[2];
}
