// Windows preview pane. A window class "Tavrix" whose background brush is the scroll-bar
// system colour; a visible child window of that class covers the host's client area. Its
// window procedure hands every WM_PAINT to the shell's paint call between BeginPaint (which
// lets the class brush fill the invalid area) and EndPaint, and posts the quit message with
// status 0 when the window is destroyed; the message loop runs until then.
#include "platform/platform.h"

#include <windows.h>

namespace {

PreviewPaintFn previewPaint = nullptr; // the shell's paint call, set for the window's life

LRESULT CALLBACK previewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paintInfo;
        HDC context = BeginPaint(window, &paintInfo);
        if (context && previewPaint)
            previewPaint(context);
        EndPaint(window, &paintInfo);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND asWindow(intptr_t handle)
{
    return reinterpret_cast<HWND>(handle);
}

} // namespace

bool previewHostClientSize(intptr_t host, int& width, int& height)
{
    if (host == 0 || !IsWindow(asWindow(host)))
        return false;
    RECT client;
    if (!GetClientRect(asWindow(host), &client))
        return false;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

int runPreviewWindow(intptr_t host, int width, int height, PreviewPaintFn paint, intptr_t* window)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    previewPaint = paint;

    WNDCLASSEXA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = previewWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "Tavrix";
    windowClass.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
    // Without the class there is nothing to show; the dialog keeps its empty pane. A class left
    // by an earlier pane of this process serves again.
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return 0;

    HWND child = CreateWindowExA(0, "Tavrix", "Tavrix", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                 asWindow(host), nullptr, instance, nullptr);
    if (!child)
        return 1;
    if (window)
        *window = reinterpret_cast<intptr_t>(child);
    UpdateWindow(child);

    // GetMessageA's -1 (an error) keeps the loop going as well; only WM_QUIT ends it.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

void setPreviewPixel(void* surface, int x, int y, uint32_t colour)
{
    SetPixelV(static_cast<HDC>(surface), x, y, static_cast<COLORREF>(colour));
}
