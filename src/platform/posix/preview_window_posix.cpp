// POSIX preview pane, through Xlib. The handle after "/p" is an X11 window id on $DISPLAY.
// The host is measured once; a child window covering it is made with the scroll-bar grey as
// its background pixel, so the server fills every exposed area with the class background
// colour before the paint call draws its points over it. Every Expose batch repaints the
// whole window, point by point. X errors are recorded instead of ending the process (the host
// may vanish while a paint is under way); the mode ends when the child's DestroyNotify comes,
// which also happens when the host itself is destroyed.
#include "platform/platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <map>

namespace {

// COLOR_SCROLLBAR of the classic Windows scheme, 0x00BBGGRR.
constexpr uint32_t kClassBackground = 0x00C8C8C8;
// X resource ids use the low 29 bits.
constexpr long long kLargestXid = 0x1FFFFFFF;

struct PreviewSurface {
    ::Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    unsigned long foreground = 0;
    bool haveForeground = false;
    std::map<uint32_t, unsigned long> allocated; // colours allocated on a non-true-colour visual
};

int xErrorCount = 0;
::Display* openedDisplay = nullptr; // the one connection of this mode

int recordXError(::Display*, XErrorEvent*)
{
    ++xErrorCount;
    return 0;
}

::Display* previewDisplay()
{
    if (!openedDisplay) {
        openedDisplay = XOpenDisplay(nullptr);
        if (openedDisplay)
            XSetErrorHandler(recordXError);
    }
    return openedDisplay;
}

bool validWindowId(intptr_t host)
{
    return host > 0 && static_cast<long long>(host) <= kLargestXid;
}

int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

unsigned long scaleToMask(unsigned channel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = maskShift(mask);
    unsigned long width = mask >> shift;
    return ((channel * width + 127) / 255) << shift;
}

// The device pixel for a 0x00BBGGRR colour.
unsigned long devicePixel(PreviewSurface& surface, uint32_t colour)
{
    unsigned red = colour & 0xFF;
    unsigned green = (colour >> 8) & 0xFF;
    unsigned blue = (colour >> 16) & 0xFF;
    Visual* visual = surface.visual;
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
        return scaleToMask(red, visual->red_mask) | scaleToMask(green, visual->green_mask) |
               scaleToMask(blue, visual->blue_mask);
    }
    auto found = surface.allocated.find(colour);
    if (found != surface.allocated.end())
        return found->second;
    XColor wanted;
    wanted.red = static_cast<unsigned short>(red * 257);
    wanted.green = static_cast<unsigned short>(green * 257);
    wanted.blue = static_cast<unsigned short>(blue * 257);
    wanted.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = BlackPixel(surface.display, DefaultScreen(surface.display));
    if (XAllocColor(surface.display, surface.colormap, &wanted))
        pixel = wanted.pixel;
    surface.allocated[colour] = pixel;
    return pixel;
}

} // namespace

bool previewHostClientSize(intptr_t host, int& width, int& height)
{
    if (!validWindowId(host))
        return false;
    ::Display* display = previewDisplay();
    if (!display)
        return false;
    XWindowAttributes attributes;
    int errorsBefore = xErrorCount;
    Status status = XGetWindowAttributes(display, static_cast<Window>(host), &attributes);
    XSync(display, False);
    if (!status || xErrorCount != errorsBefore)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

int runPreviewWindow(intptr_t host, int width, int height, PreviewPaintFn paint, intptr_t* window)
{
    ::Display* display = previewDisplay();
    if (!display || !validWindowId(host) || width <= 0 || height <= 0)
        return 1;
    Window parent = static_cast<Window>(host);
    XWindowAttributes parentAttributes;
    int errorsBefore = xErrorCount;
    if (!XGetWindowAttributes(display, parent, &parentAttributes))
        return 1;

    PreviewSurface surface;
    surface.display = display;
    surface.visual = parentAttributes.visual;
    surface.colormap = parentAttributes.colormap;

    // The child shares the host's visual and depth, so its background pixel and its points
    // are computed for that visual.
    XSetWindowAttributes attributes;
    attributes.background_pixel = devicePixel(surface, kClassBackground);
    attributes.border_pixel = 0;
    attributes.colormap = parentAttributes.colormap;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    Window child =
        XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      parentAttributes.depth, InputOutput, parentAttributes.visual,
                      CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XSync(display, False);
    if (!child || xErrorCount != errorsBefore)
        return 1;
    surface.window = child;
    surface.gc = XCreateGC(display, child, 0, nullptr);
    if (window)
        *window = static_cast<intptr_t>(child);
    XMapWindow(display, child);
    XFlush(display);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.window == child) {
            // One paint for a batch of exposed rectangles, after the server filled them with
            // the background.
            if (event.xexpose.count == 0) {
                surface.haveForeground = false;
                paint(&surface);
                XFlush(display);
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == child) {
            break;
        }
    }
    XFreeGC(display, surface.gc);
    XCloseDisplay(display);
    openedDisplay = nullptr;
    return 0;
}

void setPreviewPixel(void* target, int x, int y, uint32_t colour)
{
    PreviewSurface& surface = *static_cast<PreviewSurface*>(target);
    unsigned long pixel = devicePixel(surface, colour & 0x00FFFFFF);
    if (!surface.haveForeground || pixel != surface.foreground) {
        XSetForeground(surface.display, surface.gc, pixel);
        surface.foreground = pixel;
        surface.haveForeground = true;
    }
    XDrawPoint(surface.display, surface.window, surface.gc, x, y);
}
