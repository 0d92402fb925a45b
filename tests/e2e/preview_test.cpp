// "Sylvara /p <window>" against a host window that the test makes on an X server of its own:
// what the pane shows (read back with XGetImage), how the process ends when the host goes,
// and that a missing, malformed or dead handle ends at once with status 1 and no window.
#include "support/bmp_fixture.h"
#include "support/e2e_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kClassBackground = 0xC8C8C8; // the scroll-bar grey behind the picture
constexpr unsigned long kHostPixel = 0x00FF00;  // the host's own background, never expected
constexpr int kHangGuardMs = 10000;             // only guards against a hang

int ignoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::vector<uint32_t> picturePane(int paneWidth, int paneHeight, int pictureWidth, int pictureHeight)
{
    std::vector<uint32_t> pane;
    for (int y = 0; y < paneHeight; ++y)
        for (int x = 0; x < paneWidth; ++x)
            pane.push_back(x < pictureWidth && y < pictureHeight ? colourRef(patternPixel(x, y))
                                                                 : kClassBackground);
    return pane;
}

class PreviewWindowTest : public ::testing::Test {
  protected:
    VirtualScreen server{640, 480};
    ::Display* x = nullptr;
    SaverSandbox sandbox;                               // the picture goes into its installation folder
    std::vector<std::unique_ptr<ChildProcess>> started; // ended with their groups when the test goes

    void SetUp() override
    {
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        x = XOpenDisplay(server.display.c_str());
        ASSERT_NE(x, nullptr);
        XSetErrorHandler(ignoreXError);
    }

    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
    }

    void writePicture(const std::vector<unsigned char>& bytes)
    {
        writeFileBytes(sandbox.installDir + "preview.ppk", bytes);
    }

    Window makeHost(int width, int height)
    {
        Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), 0, 0, kHostPixel);
        XMapWindow(x, host);
        XSync(x, False);
        return host;
    }

    // The started program, or nullptr when it could not start.
    ChildProcess* startSaver(const std::vector<std::string>& words)
    {
        started.push_back(std::make_unique<ChildProcess>());
        if (!startSylvara(*started.back(), sandbox, server.display, words))
            return nullptr;
        return started.back().get();
    }

    ChildProcess* startPreview(Window host) { return startSaver({"/p", std::to_string(host)}); }

    // Waits for the program to end: its exit code; -1 when it is still running at the guard or
    // ended on a signal.
    int exitStatus(ChildProcess& program)
    {
        return waitForExit(program, kHangGuardMs) ? exitCode(program) : -1;
    }

    // The window's pixels as 0x00BBGGRR, row by row; empty when they cannot be read.
    std::vector<uint32_t> readPane(Window window, int width, int height)
    {
        XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<uint32_t> pane;
        for (int py = 0; py < height; ++py) {
            for (int px = 0; px < width; ++px) {
                unsigned long pixel = XGetPixel(image, px, py);
                uint32_t red = (pixel & image->red_mask) >> shiftOf(image->red_mask);
                uint32_t green = (pixel & image->green_mask) >> shiftOf(image->green_mask);
                uint32_t blue = (pixel & image->blue_mask) >> shiftOf(image->blue_mask);
                pane.push_back(red | green << 8 | blue << 16);
            }
        }
        XDestroyImage(image);
        return pane;
    }

    // Reads the pane until it shows what is expected or the guard runs out; returns the last read.
    std::vector<uint32_t> awaitPane(Window window, int width, int height,
                                    const std::vector<uint32_t>& expected)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
        std::vector<uint32_t> pane;
        do {
            pane = readPane(window, width, height);
            if (pane == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline);
        return pane;
    }

    void expectPane(const std::vector<uint32_t>& pane, const std::vector<uint32_t>& expected, int width)
    {
        ASSERT_EQ(pane.size(), expected.size());
        int mismatches = 0;
        for (size_t i = 0; i < pane.size(); ++i) {
            if (pane[i] != expected[i] && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << i % static_cast<size_t>(width) << ","
                              << i / static_cast<size_t>(width) << " is " << std::hex << pane[i]
                              << ", expected " << expected[i];
        }
        EXPECT_EQ(mismatches, 0);
    }

    // Destroys the host and expects the preview to end with status 0.
    void closeHost(Window host, ChildProcess& preview)
    {
        XDestroyWindow(x, host);
        XSync(x, False);
        EXPECT_EQ(exitStatus(preview), 0);
    }
};

TEST_F(PreviewWindowTest, PaneOf152ShowsThePictureClippedOverTheClassBackground)
{
    struct Case {
        int pictureWidth;
        int pictureHeight;
    };
    // Same size; 100 rows high (rows 100-111 keep the background); larger than the pane.
    const Case cases[] = {{152, 112}, {152, 100}, {200, 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight));
        writePicture(makeBmp(c.pictureWidth, c.pictureHeight, 24, patternPixel));
        Window host = makeHost(152, 112);
        ChildProcess* preview = startPreview(host);
        ASSERT_NE(preview, nullptr);
        std::vector<uint32_t> expected = picturePane(152, 112, c.pictureWidth, c.pictureHeight);
        expectPane(awaitPane(host, 152, 112, expected), expected, 152);
        closeHost(host, *preview);
    }
}

// A wider pane (a high-DPI desktop's) shows the picture scaled to its width: a picture of one
// colour fills the whole 190 x 140 pane of 125 % scaling with that colour.
BmpPixel solidPixel(int, int)
{
    BmpPixel pixel;
    pixel.red = 30;
    pixel.green = 160;
    pixel.blue = 220;
    return pixel;
}

TEST_F(PreviewWindowTest, WiderPaneShowsThePictureScaled)
{
    writePicture(makeBmp(152, 112, 24, solidPixel));
    Window host = makeHost(190, 140);
    ChildProcess* preview = startPreview(host);
    ASSERT_NE(preview, nullptr);
    std::vector<uint32_t> expected(static_cast<size_t>(190 * 140), colourRef(solidPixel(0, 0)));
    expectPane(awaitPane(host, 190, 140, expected), expected, 190);
    closeHost(host, *preview);
}

TEST_F(PreviewWindowTest, UnusablePicturesPaintBlack)
{
    const std::vector<unsigned char> picture = makeBmp(152, 112, 24, patternPixel);
    std::vector<unsigned char> damaged(picture.begin(), picture.begin() + picture.size() / 2);
    struct Case {
        const char* what;
        int width;
        bool writeFile;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"no preview.ppk", 152, false, {}},
        {"damaged preview.ppk", 152, true, damaged},
        {"no preview.ppk, 200 wide", 200, false, {}},
        {"damaged preview.ppk, 200 wide", 200, true, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((sandbox.installDir + "preview.ppk").c_str());
        if (c.writeFile)
            writePicture(c.bytes);
        Window host = makeHost(c.width, 112);
        ChildProcess* preview = startPreview(host);
        ASSERT_NE(preview, nullptr);
        std::vector<uint32_t> black(static_cast<size_t>(c.width * 112), 0);
        expectPane(awaitPane(host, c.width, 112, black), black, c.width);
        closeHost(host, *preview);
    }
}

TEST_F(PreviewWindowTest, EveryPaintReadsThePictureAgain)
{
    writePicture(makeBmp(152, 112, 24, patternPixel));
    Window host = makeHost(152, 112);
    ChildProcess* preview = startPreview(host);
    ASSERT_NE(preview, nullptr);
    std::vector<uint32_t> first = picturePane(152, 112, 152, 112);
    expectPane(awaitPane(host, 152, 112, first), first, 152);

    // A shorter picture, then hiding and showing the host: the new paint reads the new file.
    writePicture(makeBmp(152, 40, 24, patternPixel));
    XUnmapWindow(x, host);
    XMapWindow(x, host);
    XSync(x, False);
    std::vector<uint32_t> second = picturePane(152, 112, 152, 40);
    expectPane(awaitPane(host, 152, 112, second), second, 152);
    closeHost(host, *preview);
}

TEST_F(PreviewWindowTest, UnusableHandleEndsWithStatus1AndNoWindow)
{
    Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    XSync(x, False);
    // From here on every window made anywhere on the server is reported to the test.
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);

    const std::vector<std::vector<std::string>> commandLines = {
        {"/p"}, {"/p", "abc"}, {"/p", std::to_string(gone)}, {"/p", "0"}, {"/p", "-7"}};
    for (const std::vector<std::string>& words : commandLines) {
        std::string shown;
        for (const std::string& word : words)
            shown += word + " ";
        SCOPED_TRACE(shown);
        ChildProcess* saver = startSaver(words);
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(exitStatus(*saver), 1);
        XSync(x, False);
        XEvent event;
        EXPECT_FALSE(XCheckTypedEvent(x, CreateNotify, &event));
    }
}

} // namespace
