// A program that holds an input grab, as an open menu or another full-screen program does:
// sylvara_grab_holder pointer|keyboard grabs that device on the root window of $DISPLAY, prints
// "held" on standard output once the server granted it, and keeps it until it is killed.
// Status 1 when there is no display or the grab was refused.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "pointer") != 0 && std::strcmp(argv[1], "keyboard") != 0)) {
        std::fprintf(stderr, "usage: sylvara_grab_holder pointer|keyboard\n");
        return 2;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    Window root = DefaultRootWindow(display);
    int result = std::strcmp(argv[1], "pointer") == 0
                     ? XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                    None, CurrentTime)
                     : XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(display, False);
    if (result != GrabSuccess)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
