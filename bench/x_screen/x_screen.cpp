#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

struct XScreen {
    ::Display* display = nullptr;
};

XScreen* openXScreen()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    XScreen* x = new XScreen;
    x->display = display;
    return x;
}

void closeXScreen(XScreen* x)
{
    if (!x)
        return;
    XCloseDisplay(x->display);
    delete x;
}

bool screenDrawn(XScreen* x)
{
    Window root = DefaultRootWindow(x->display);
    XWindowAttributes attributes;
    XGetWindowAttributes(x->display, root, &attributes);
    const int spots[3][2] = {{attributes.width / 2, attributes.height / 2},
                             {attributes.width / 4, attributes.height * 3 / 4},
                             {attributes.width * 3 / 4, attributes.height / 4}};
    for (const auto& spot : spots) {
        XImage* image = XGetImage(x->display, root, spot[0], spot[1], 1, 1, AllPlanes, ZPixmap);
        if (!image)
            continue;
        unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (pixel != 0)
            return true;
    }
    return false;
}
