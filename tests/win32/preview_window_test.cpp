// The preview pane under Wine: a parent window made here stands for the system's pane; the
// platform layer covers it with a child window, paints it through SetPixelV and ends its
// message loop with status 0 when the child window is destroyed. A timer on the parent reads
// the painted pixels back with GetPixel and then destroys the child.
#include "platform/platform.h"

#include <windows.h>
#include <cstdio>
#include <string>

#include "check.h"

namespace {

int paneWidth = 0;
int paneHeight = 0;
int paints = 0;
int wrongPixels = -1;
bool childCovers = false;

COLORREF expectedColour(int x, int y)
{
    // Red is the low byte of x, green the low byte of y and blue is always 77, so neighbouring
    // pixels differ; for example, (300, 5) gives RGB(44, 5, 77).
    return RGB(x & 0xFF, y & 0xFF, 77);
}

void paintEveryPixel(void* surface)
{
    // The test counts calls to confirm that painting ran at least once.
    ++paints;
    for (int y = 0; y < paneHeight; ++y)
        for (int x = 0; x < paneWidth; ++x)
            setPreviewPixel(surface, x, y, expectedColour(x, y));
}

void CALLBACK inspectAndClose(HWND parent, UINT, UINT_PTR timer, DWORD)
{
    // Killing the timer first makes this inspection run only once.
    KillTimer(parent, timer);
    HWND child = GetWindow(parent, GW_CHILD);
    // With no child window, status 5 ends the loop so that the status-0 check fails.
    if (!child) {
        PostQuitMessage(5);
        return;
    }
    RECT area;
    GetClientRect(child, &area);
    childCovers = area.right - area.left == paneWidth && area.bottom - area.top == paneHeight;
    HDC dc = GetDC(child);
    wrongPixels = 0;
    // This samples every third pixel in each direction; at 152 x 112 that is 51 x 38 = 1938
    // pixels.
    for (int y = 0; y < paneHeight; y += 3)
        for (int x = 0; x < paneWidth; x += 3)
            if (GetPixel(dc, x, y) != expectedColour(x, y))
                ++wrongPixels;
    ReleaseDC(child, dc);
    // Destroying the child is what lets runPreviewWindow return 0.
    DestroyWindow(child);
}

HWND makeParent(int clientWidth, int clientHeight)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "SylvaraTestPane";
    RegisterClassExA(&windowClass);
    // AdjustWindowRect enlarges the frame so the parent's client area matches the requested size.
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND parent = CreateWindowExA(0, "SylvaraTestPane", "pane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    UpdateWindow(parent);
    return parent;
}

} // namespace

void testPreviewWindow()
{
    auto checkPane = [](bool condition, const char* what, int width) {
        check(condition, "preview window " + std::to_string(width) + " wide: " + what);
    };
    int widths[] = {152, 200};
    for (int width : widths) {
        std::printf("preview window %d x 112\n", width);
        HWND parent = makeParent(width, 112);
        int measuredWidth = 0, measuredHeight = 0;
        checkPane(previewHostClientSize(reinterpret_cast<intptr_t>(parent), measuredWidth, measuredHeight),
                  "host measured", width);
        checkPane(measuredWidth == width && measuredHeight == 112, "client size", width);
        // The callbacks read these globals, so they take the measured size before the loop starts.
        paneWidth = measuredWidth;
        paneHeight = measuredHeight;
        paints = 0;
        // A value of -1 stays if the timer never inspected the pixels, which fails the zero check.
        wrongPixels = -1;
        childCovers = false;
        // The timer fires through the parent's messages once runPreviewWindow's loop dispatches
        // them, 700 ms on.
        SetTimer(parent, 1, 700, inspectAndClose);
        int status =
            runPreviewWindow(reinterpret_cast<intptr_t>(parent), paneWidth, paneHeight, paintEveryPixel);
        checkPane(status == 0, "loop ends with status 0 when the child is destroyed", width);
        checkPane(paints >= 1, "painted", width);
        checkPane(childCovers, "child window covers the pane", width);
        checkPane(wrongPixels == 0, "every pixel set", width);
        DestroyWindow(parent);
    }
    int width = 0, height = 0;
    // This handle is expected to name no window, so measuring must report failure.
    checkPane(!previewHostClientSize(0x7ffffff0, width, height), "no such window", 0);
}
