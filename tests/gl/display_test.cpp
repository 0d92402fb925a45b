// openDisplay runs in a child process (the display probe) on a virtual X server of the size
// each case wants, because it owns the process: it ends it on failure and SDL allows one
// video mode per process.
#include "display/display.h"
#include "support/e2e_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

using ProbeValues = std::map<std::string, std::vector<std::vector<double>>>;

struct ProbeRun {
    int exitCode = -1;
    std::string errors;
    ProbeValues values; // each name maps to every line printed under it
};

ProbeRun runProbe(const std::string& display, const std::vector<std::string>& args = {})
{
    ProgramResult probe =
        runProgram(SYLVARA_DISPLAY_PROBE, args,
                   environmentWith({{"DISPLAY", display}, {"SDL_VIDEODRIVER", std::nullopt}}), "", 60000);
    ProbeRun run;
    run.exitCode = probe.status;
    run.errors = probe.err;
    std::istringstream lines(probe.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::vector<double> numbers;
        double number;
        while (words >> number)
            numbers.push_back(number);
        run.values[name].push_back(numbers);
    }
    return run;
}

double one(const ProbeRun& run, const std::string& name, size_t index = 0)
{
    auto found = run.values.find(name);
    if (found == run.values.end() || found->second.empty() || found->second[0].size() <= index) {
        ADD_FAILURE() << "the probe printed no " << name << "[" << index << "]";
        return NAN;
    }
    return found->second[0][index];
}

// viewEdgeX and viewEdgeY at depth z, from the probe's "edge z x y" lines.
void edgesAt(const ProbeRun& run, double z, double& x, double& y)
{
    x = y = NAN;
    auto found = run.values.find("edge");
    if (found == run.values.end())
        return;
    for (const std::vector<double>& edge : found->second)
        if (edge.size() == 3 && edge[0] == z) {
            x = edge[1];
            y = edge[2];
        }
}

const double kTan22_5 = std::tan(22.5 * M_PI / 180.0);

struct ScreenCase {
    int screenWidth, screenHeight;
    std::vector<std::string> modeArgs; // width height bits; none: the desktop's mode
    int modeWidth, modeHeight;
    double aspect;
};

class DisplayOnScreen : public testing::TestWithParam<ScreenCase> {};

// The desktop's mode takes the screen's size whatever it is; the edges of the visible area
// follow its aspect ratio, and the fixed GL state is the baseline every module draws under.
TEST_P(DisplayOnScreen, OpensTheModeWithTheFixedStateAndEdges)
{
    const ScreenCase& c = GetParam();
    VirtualScreen screen(c.screenWidth, c.screenHeight);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    ProbeRun run = runProbe(screen.display, c.modeArgs);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(one(run, "mode", 0), c.modeWidth);
    EXPECT_EQ(one(run, "mode", 1), c.modeHeight);
    EXPECT_EQ(one(run, "surface", 0), c.modeWidth);
    EXPECT_EQ(one(run, "surface", 1), c.modeHeight);
    EXPECT_EQ(one(run, "surface", 2), one(run, "fullscreenFlags"));
    EXPECT_EQ(one(run, "cursorShown"), 0);

    // The corner point lies in front of the eye, below and left of it.
    EXPECT_LT(one(run, "corner", 0), 0.0);
    EXPECT_LT(one(run, "corner", 1), 0.0);
    EXPECT_LT(one(run, "corner", 2), 0.0);
    double x100, y100, xFar, yFar, x0, y0, xBack, yBack;
    edgesAt(run, -100.0, x100, y100);
    edgesAt(run, 100.0, xFar, yFar);
    edgesAt(run, 0.0, x0, y0);
    edgesAt(run, 183.0, xBack, yBack);
    EXPECT_NEAR(y100, -41.42, 0.005);
    EXPECT_NEAR(y100, -100.0 * kTan22_5, 1e-4);
    EXPECT_NEAR(x100 / y100, c.aspect, 1e-5);
    EXPECT_DOUBLE_EQ(yFar, -y100);
    EXPECT_DOUBLE_EQ(xFar, -x100);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(y0, 0.0);
    EXPECT_NEAR(yBack, 183.0 * kTan22_5, 1e-4);
    EXPECT_NEAR(xBack / yBack, c.aspect, 1e-5);

    EXPECT_EQ(one(run, "texture2D"), 1);
    EXPECT_EQ(one(run, "depthTest"), 1);
    EXPECT_EQ(one(run, "depthFunc"), GL_LEQUAL);
    EXPECT_EQ(one(run, "depthWriteMask"), 1);
    EXPECT_EQ(one(run, "blend"), 0);
    EXPECT_EQ(one(run, "blendSrc"), GL_SRC_ALPHA);
    EXPECT_EQ(one(run, "blendDst"), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(one(run, "alphaTest"), 0);
    EXPECT_EQ(one(run, "alphaFunc"), GL_GREATER);
    EXPECT_NEAR(one(run, "alphaRef"), 0.9, 1e-6);
    EXPECT_EQ(one(run, "lighting"), 0);
    EXPECT_EQ(one(run, "shadeModel"), GL_SMOOTH);
    EXPECT_EQ(one(run, "perspectiveHint"), GL_NICEST);
    EXPECT_EQ(one(run, "vertexArray"), 1);
    EXPECT_EQ(one(run, "normalArray"), 1);
    EXPECT_EQ(one(run, "texCoordArray"), 1);
    EXPECT_EQ(one(run, "colorArray"), 0);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(one(run, "clearColor", i), 0.0);
    EXPECT_EQ(one(run, "clearDepth"), 1.0);
    if (one(run, "separateSpecularExtension") == 1) {
        EXPECT_EQ(one(run, "lightModelColorControl"), GL_SEPARATE_SPECULAR_COLOR);
    }
    EXPECT_EQ(one(run, "glError"), GL_NO_ERROR);

    EXPECT_EQ(one(run, "matrixMode"), GL_MODELVIEW);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(one(run, "modelview", i), i % 5 == 0 ? 1.0 : 0.0) << "modelview element " << i;
    EXPECT_EQ(one(run, "viewport", 0), 0);
    EXPECT_EQ(one(run, "viewport", 1), 0);
    EXPECT_EQ(one(run, "viewport", 2), c.modeWidth);
    EXPECT_EQ(one(run, "viewport", 3), c.modeHeight);

    // gluPerspective(45, aspect, 0.1f, 250): the focal terms and the depth range (GL keeps
    // its matrices in single precision).
    double f = 1.0 / kTan22_5;
    double zNear = static_cast<double>(0.1f);
    EXPECT_NEAR(one(run, "projection", 0), f / c.aspect, 1e-5);
    EXPECT_NEAR(one(run, "projection", 5), f, 1e-6);
    EXPECT_NEAR(one(run, "projection", 10), (250.0 + zNear) / (zNear - 250.0), 1e-6);
    EXPECT_NEAR(one(run, "projection", 14), 2.0 * 250.0 * zNear / (zNear - 250.0), 1e-6);
    EXPECT_EQ(one(run, "projection", 11), -1.0);
}

INSTANTIATE_TEST_SUITE_P(Screens, DisplayOnScreen,
                         testing::Values(ScreenCase{1280, 800, {}, 1280, 800, 1.6},
                                         ScreenCase{1024, 768, {}, 1024, 768, 4.0 / 3.0},
                                         // resolution index 3 on a wider desktop
                                         ScreenCase{1280, 800, {"1024", "768", "32"}, 1024, 768, 4.0 / 3.0}),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                             const ScreenCase& c = info.param;
                             return "Screen" + std::to_string(c.screenWidth) + "x" +
                                    std::to_string(c.screenHeight) + "Mode" + std::to_string(c.modeWidth) +
                                    "x" + std::to_string(c.modeHeight);
                         });

// The overlay area is the whole window, unless the screen is made of several monitors and the
// window covers exactly that screen: then the primary monitor, else the one at the origin.
TEST(DisplayOverlayArea, PrimaryMonitorOfAScreenMadeOfSeveral)
{
    struct Case {
        const char* name;
        std::vector<MonitorArea> monitors;
        int screenWidth, screenHeight, width, height;
        int expected[4];
    };
    const MonitorArea left{0, 0, 1920, 1080, false}, right{1920, 0, 1920, 1080, false};
    MonitorArea rightPrimary = right;
    rightPrimary.primary = true;
    const Case cases[] = {
        {"no monitor list", {}, 0, 0, 3840, 1080, {0, 0, 3840, 1080}},
        {"one monitor", {{0, 0, 1920, 1080, true}}, 1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},
        {"two, right primary", {left, rightPrimary}, 3840, 1080, 3840, 1080, {1920, 0, 1920, 1080}},
        {"two, none primary: the one at the origin",
         {right, left},
         3840,
         1080,
         3840,
         1080,
         {0, 0, 1920, 1080}},
        {"two, but a mode of one monitor's size",
         {left, rightPrimary},
         3840,
         1080,
         1920,
         1080,
         {0, 0, 1920, 1080}},
        {"primary reaching past the screen is clipped",
         {left, {1920, 0, 2560, 1440, true}},
         3840,
         1080,
         3840,
         1080,
         {1920, 0, 1920, 1080}},
        // As Windows lays out a virtual screen, moved to the window's origin: a primary below
        // a taller secondary monitor, and one right of a smaller secondary set lower.
        {"stacked, primary below",
         {{0, 0, 2560, 1440, false}, {320, 1440, 1920, 1080, true}},
         2560,
         2520,
         2560,
         2520,
         {320, 1440, 1920, 1080}},
        {"primary right of a smaller, lower secondary",
         {{0, 300, 1280, 1024, false}, {1280, 0, 1920, 1200, true}},
         3200,
         1324,
         3200,
         1324,
         {1280, 0, 1920, 1200}},
        {"primary wholly off the screen",
         {left, {4000, 0, 100, 100, true}},
         3840,
         1080,
         3840,
         1080,
         {0, 0, 3840, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelRect area = overlayAreaFor(c.monitors, c.screenWidth, c.screenHeight, c.width, c.height);
        EXPECT_EQ(area.x, c.expected[0]);
        EXPECT_EQ(area.y, c.expected[1]);
        EXPECT_EQ(area.width, c.expected[2]);
        EXPECT_EQ(area.height, c.expected[3]);
    }
}

const char* const kXrandr = "/usr/bin/xrandr"; // Debian's x11-xserver-utils

// Two 1920 x 1080 monitors side by side on one 3840 x 1080 X screen (RandR monitors), the right
// one primary: the full-screen mode covers both and keeps the overlay on the right one.
TEST(DisplayOverlayArea, TwoMonitorsOnOneScreen)
{
    VirtualScreen screen(3840, 1080);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    ProbeRun plain = runProbe(screen.display);
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    EXPECT_EQ(plain.values["overlayArea"], (std::vector<std::vector<double>>{{0, 0, 3840, 1080}}));

    auto xrandr = [&](const std::vector<std::string>& args) {
        return runProgram(kXrandr, args, environmentWith({{"DISPLAY", screen.display}}), "", 20000).status;
    };
    ASSERT_EQ(xrandr({"--setmonitor", "left", "1920/508x1080/286+0+0", "none"}), 0);
    ASSERT_EQ(xrandr({"--setmonitor", "*right", "1920/508x1080/286+1920+0", "none"}), 0);
    ProbeRun run = runProbe(screen.display);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(one(run, "mode", 0), 3840);
    EXPECT_EQ(run.values["overlayArea"], (std::vector<std::vector<double>>{{1920, 0, 1920, 1080}}));
    // Resolution index 3: one picture of its own, whatever the monitors.
    ProbeRun mode = runProbe(screen.display, {"1024", "768", "32"});
    ASSERT_EQ(mode.exitCode, 0) << mode.errors;
    EXPECT_EQ(mode.values["overlayArea"], (std::vector<std::vector<double>>{{0, 0, 1024, 768}}));
}

// A server without any visual that carries 8-bit colour channels refuses the mode with and
// without multisampling: the second refusal ends the process with its message and status 1.
TEST(DisplayFailure, NoMatchingVisualEndsWithVideoModeSetFailed)
{
    VirtualScreen screen(640, 480, 8);
    ASSERT_FALSE(screen.display.empty()) << "no virtual X server";
    ProbeRun run = runProbe(screen.display);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors.rfind("Video mode set failed: ", 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.back(), '\n');
    EXPECT_TRUE(run.values.empty());
}

} // namespace
