/*
 * Checks the saver's command-line options from parsing through to their effect. parseRunOptions
 * turns a command tail into RunOptions or a one-line error, and applyRunOptions lays those options
 * over Settings as read from the file. windowSize then picks the window's size from the option,
 * the settings' resolution row or the fallback constants. Each table row parses into a fresh
 * RunOptions, is applied over fileSettings() and is compared as a describe() string, so a failing
 * row shows which option moved. The mode dispatch is also checked for its exit status and for
 * which stream gets the usage text, and the usage text for its option names and width.
 */
#include "shell/entry.h"
#include "shell/run_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The settings as a user names them, so that a row reads as what the saver will show.
std::string describe(const Settings& s)
{
    // Words come in a fixed order, frame rate first and the mouse setting last, and the expected
    // strings in kParseCases repeat that order exactly.
    std::string text = s.showFrameRate ? "fps" : "no-fps";
    // With the clock off, analogClock and clock24h are not shown, and with the calendar off
    // russianCalendar is not, so such rows compare only the fields that still matter;
    // resolutionIndex is checked separately.
    if (!s.showClock)
        text += " clock=none";
    else if (s.analogClock)
        text += s.clock24h ? " clock=analog/24h" : " clock=analog/12h";
    else
        text += s.clock24h ? " clock=24h" : " clock=12h";
    text += s.nearClock ? " near" : " far";
    if (!s.showCalendar)
        text += " calendar=none";
    else
        text += s.russianCalendar ? " calendar=monday" : " calendar=sunday";
    text += s.quitOnMouseMove ? " quit-on-mouse" : " no-quit-on-mouse";
    return text;
}

// What the settings file holds in every row: far from the defaults, so that each option shows.
Settings fileSettings()
{
    // Fields not set here keep their defaults: showFrameRate false, clock and calendar shown,
    // digital clock. This is why kFile reads no-fps, clock=24h and calendar=monday.
    Settings s = defaultSettings();
    s.clock24h = true;
    s.nearClock = false;
    s.russianCalendar = true;
    s.quitOnMouseMove = true;
    return s;
}

// One row of the parse table: the tail after the program name, the describe() string expected
// after applying, and the RunOptions fields that applyRunOptions does not fold into Settings.
struct ParseCase {
    const char* tail;
    const char* settings; // after the options are applied over fileSettings()
    // -1 in every row without --max-fps, so -1 marks the option as not given.
    int maxFps;
    bool window;
    // 0 by 0 in rows with a bare --window, marking a window whose size is chosen later by
    // windowSize.
    int windowWidth;
    int windowHeight;
};

// kFile equals describe(fileSettings()), so a row expecting it asserts that the options left every
// setting as the file had it.
const char* const kFile = "no-fps clock=24h far calendar=monday quit-on-mouse";

// Notable rows: a bare --window after a sized one resets the size to 0 by 0. -fps and -no-fps are
// the one-dash words standing for options, and the later one wins. Host words that take a value
// swallow the next word even when it starts with "--", so "-visual --fps" changes nothing. A
// value-taking host word at the end with no value is passed over without error. Near misses such
// as a different case, an "=" form or -max-fps are not matched.
const ParseCase kParseCases[] = {
    // Words that are not "--" options, and XScreenSaver's own, change nothing.
    {"", kFile, -1, false, 0, 0},
    {"-root", kFile, -1, false, 0, 0},
    {"--root --window-id 0x2a00007", kFile, -1, false, 0, 0},
    {"s /a -window-id 77", kFile, -1, false, 0, 0},
    // Each option overrides its part of the file and nothing else.
    {"--fps", "fps clock=24h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"--clock analog", "no-fps clock=analog/24h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"--clock=12h", "no-fps clock=12h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"--clock none", "no-fps clock=none far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"--near", "no-fps clock=24h near calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"--calendar sunday", "no-fps clock=24h far calendar=sunday quit-on-mouse", -1, false, 0, 0},
    {"--calendar=none", "no-fps clock=24h far calendar=none quit-on-mouse", -1, false, 0, 0},
    {"--no-quit-on-mouse", "no-fps clock=24h far calendar=monday no-quit-on-mouse", -1, false, 0, 0},
    {"--max-fps 30", kFile, 30, false, 0, 0},
    {"--max-fps=0", kFile, 0, false, 0, 0},
    {"--max-fps 1000", kFile, 1000, false, 0, 0},
    {"--window", kFile, -1, true, 0, 0},
    {"--window 400x300", kFile, -1, true, 400, 300},
    {"--window=640x480 --window", kFile, -1, true, 0, 0},
    // The later of two options wins; the hack's own words may come first.
    {"--fps --no-fps --far --near", "no-fps clock=24h near calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"-root --clock analog --calendar sunday --fps --max-fps 24 --max-fps 20",
     "fps clock=analog/24h far calendar=sunday quit-on-mouse", 20, false, 0, 0},
    {"--clock none --clock 12h", "no-fps clock=12h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"-window-id 0x400001 --window --clock=analog",
     "no-fps clock=analog/24h far calendar=monday quit-on-mouse", -1, true, 0, 0},
    // The one-dash words of screensaver hosts: three stand for options, the rest are passed over
    // with their values, which are not read as options of ours.
    {"-window", kFile, -1, true, 0, 0},
    {"-window 400x300", kFile, -1, true, 400, 300},
    {"-fps", "fps clock=24h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"-root -fps -no-fps", kFile, -1, false, 0, 0},
    {"--no-fps -fps", "fps clock=24h far calendar=monday quit-on-mouse", -1, false, 0, 0},
    {"-install -visual default -delay 20000 -root", kFile, -1, false, 0, 0},
    {"-visual --fps -delay --window", kFile, -1, false, 0, 0},
    {"-window-id --window", kFile, -1, false, 0, 0},
    {"-root -delay", kFile, -1, false, 0, 0},
    // Not a word of ours, nor of a host's: left to the mode dispatch.
    {"-windows -FPS -fps=1 -max-fps 30", kFile, -1, false, 0, 0},
};

TEST(RunOptions, EachOptionOverridesItsPartOfTheSettingsFile)
{
    // Each row starts from a fresh RunOptions and the same fileSettings(), so no row depends on an
    // earlier one.
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(std::string("command line \"") + c.tail + "\"");
        RunOptions options;
        std::string error;
        // ASSERT stops the whole loop at the first row that fails to parse and prints the parser's
        // error.
        ASSERT_TRUE(parseRunOptions(c.tail, options, error)) << error;
        Settings settings = fileSettings();
        applyRunOptions(options, settings);
        EXPECT_EQ(describe(settings), c.settings);
        // None of these options touches resolutionIndex; it stays at the 0 that fileSettings()
        // inherits from the defaults.
        EXPECT_EQ(settings.resolutionIndex, 0);
        EXPECT_EQ(options.maxFps, c.maxFps);
        EXPECT_EQ(options.window, c.window);
        EXPECT_EQ(options.windowWidth, c.windowWidth);
        EXPECT_EQ(options.windowHeight, c.windowHeight);
        // No row contains --help, so help must stay false throughout.
        EXPECT_FALSE(options.help);
    }
}

TEST(RunOptions, AnalogClockFromTheDefaultsKeepsTheTwelveHourSetting)
{
    RunOptions options;
    std::string error;
    // Over the defaults, an analog clock keeps clock24h false, so it shows as analog/12h; nearness
    // and the mouse setting stay at their defaults.
    ASSERT_TRUE(parseRunOptions("--clock analog --calendar monday", options, error));
    Settings settings = defaultSettings();
    applyRunOptions(options, settings);
    EXPECT_EQ(describe(settings), "no-fps clock=analog/12h near calendar=monday no-quit-on-mouse");
}

// A tail that must fail to parse, and the exact one-line message expected for it.
struct ErrorCase {
    const char* tail;
    const char* error;
};

// Rules shown by these rows: a value-taking option with no value, or an empty one after "=", omits
// the ", not" part. --calendar takes the next word as its value even when it starts with "--". A
// number too large for an int is reported as typed rather than wrapped. A well-formed size as
// small as 8x8 is rejected. Control and invalid bytes come back as backslash-x escapes, while a
// backslash already in the value is left undoubled.
const ErrorCase kErrorCases[] = {
    {"--bogus", "unknown option \"--bogus\""},
    {"-root --FPS", "unknown option \"--FPS\""},
    {"--", "unknown option \"--\""},
    {"--fps=1", "option \"--fps\" takes no value"},
    {"--help=me", "option \"--help\" takes no value"},
    {"--clock", "option \"--clock\" takes analog, 12h, 24h or none"},
    {"--clock=", "option \"--clock\" takes analog, 12h, 24h or none"},
    {"--clock sometimes", "option \"--clock\" takes analog, 12h, 24h or none, not \"sometimes\""},
    {"--clock Analog", "option \"--clock\" takes analog, 12h, 24h or none, not \"Analog\""},
    {"--calendar tuesday", "option \"--calendar\" takes sunday, monday or none, not \"tuesday\""},
    {"--calendar --fps", "option \"--calendar\" takes sunday, monday or none, not \"--fps\""},
    {"--max-fps", "option \"--max-fps\" takes frames per second, 0 (no limit) to 1000"},
    {"--max-fps -1", "option \"--max-fps\" takes frames per second, 0 (no limit) to 1000, not \"-1\""},
    {"--max-fps 1001", "option \"--max-fps\" takes frames per second, 0 (no limit) to 1000, not \"1001\""},
    {"--max-fps 60fps", "option \"--max-fps\" takes frames per second, 0 (no limit) to 1000, not \"60fps\""},
    {"--max-fps 99999999999",
     "option \"--max-fps\" takes frames per second, 0 (no limit) to 1000, not \"99999999999\""},
    {"--window=", "option \"--window\" takes a size such as 800x600"},
    {"--window 400", "option \"--window\" takes a size such as 800x600, not \"400\""},
    {"--window=400x", "option \"--window\" takes a size such as 800x600, not \"400x\""},
    {"--window 8x8", "option \"--window\" takes a size such as 800x600, not \"8x8\""},
    {"--window=400x300x2", "option \"--window\" takes a size such as 800x600, not \"400x300x2\""},
    // Bytes of a word that are not text come back escaped; well-formed UTF-8 as it is.
    {"--bo\x1B[2Jgus", "unknown option \"--bo\\x1B[2Jgus\""},
    {"--clock \xFF\xFE", "option \"--clock\" takes analog, 12h, 24h or none, not \"\\xFF\\xFE\""},
    {"--clock=\xC3\xA9t\xC3\xA9",
     "option \"--clock\" takes analog, 12h, 24h or none, not \"\xC3\xA9t\xC3\xA9\""},
    {"--clock=a\\b", "option \"--clock\" takes analog, 12h, 24h or none, not \"a\\b\""},
};

TEST(RunOptions, UnknownOptionsAndBadValuesAreNamedInOneLine)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(std::string("command line \"") + c.tail + "\"");
        RunOptions options;
        std::string error;
        // EXPECT rather than ASSERT, so every failing row is reported in one run.
        EXPECT_FALSE(parseRunOptions(c.tail, options, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(RunOptions, WindowSizeComesFromTheOptionThenTheSettingsThenTheFallback)
{
    struct Case {
        const char* tail;
        int resolutionIndex;
        int width;
        int height;
    };
    // Index 0 and an index outside the table (42) fall back to kWindowWidth by kWindowHeight.
    // Index 5 gives that table row's 1280x800, and an explicit size beats the row.
    const Case cases[] = {
        {"--window", 0, kWindowWidth, kWindowHeight},
        {"--window", 5, 1280, 800},
        {"--window", 42, kWindowWidth, kWindowHeight}, // outside the table: the desktop's row
        {"--window 400x300", 5, 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tail) + " over resolution " + std::to_string(c.resolutionIndex));
        RunOptions options;
        std::string error;
        ASSERT_TRUE(parseRunOptions(c.tail, options, error));
        Settings settings = defaultSettings();
        settings.resolutionIndex = c.resolutionIndex;
        // Both start at 0, and every case expects non-zero sizes, so a call that leaves them unset
        // fails.
        int width = 0, height = 0;
        windowSize(options, settings, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The saver's options belong to the saver: the launch and preview modes pass over them, and
// the saver itself stops at a bad one before it opens anything.
TEST(RunOptions, OnlyTheSaverModeReadsThem)
{
    struct Case {
        const char* tail;
        int status;
        bool usageOnStdout;
        bool usageOnStderr;
    };
    // --help exits 0 with the usage on stdout, even after other options. A bad option exits 2 with
    // the usage on stderr. The preview modes "/p" and "/P" exit 1 without reading the options at
    // all, so no usage is printed.
    const Case cases[] = {
        {"--help", 0, true, false},      {"-root --clock analog --help", 0, true, false},
        {"--bogus", 2, false, true},     {"-root --max-fps fast", 2, false, true},
        {"/p --bogus", 1, false, false}, // the preview's own failure: no window handle
        {"/P --help", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.tail + "\"");
        // Both streams are captured before the call so that whichever one gets the usage can be
        // checked for absence on the other.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int status = sylvaraMain(c.tail);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status);
        // The usage is recognised by its "--max-fps N" line, which no error message contains.
        EXPECT_EQ(out.find("--max-fps N") != std::string::npos, c.usageOnStdout) << out;
        EXPECT_EQ(err.find("--max-fps N") != std::string::npos, c.usageOnStderr) << err;
        if (c.usageOnStderr) {
            // rfind with position 0 tests for a prefix: the error line must start with the
            // program's name.
            EXPECT_EQ(err.rfind("Sylvara: ", 0), 0u) << "the first line names the fault: " << err;
            // "Usage:" must begin right after the first newline, so the error takes exactly one
            // line.
            EXPECT_EQ(err.find("Usage:"), err.find('\n') + 1) << "one line, then the usage: " << err;
        }
    }
}

TEST(RunOptions, TheUsageNamesEveryOption)
{
    const std::string usage = runOptionsUsage();
    for (const char* name : {"--fps", "--no-fps", "--clock analog|12h|24h|none", "--near", "--far",
                             "--calendar sunday|monday|none", "--quit-on-mouse", "--no-quit-on-mouse",
                             "--window", "--max-fps N", "--help"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    // Checks that each line is at most 80 characters, not counting its newline. A final line
    // without a newline trips the ASSERT because find returns npos.
    size_t start = 0;
    while (start < usage.size()) {
        size_t end = usage.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the usage ends in a newline";
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

} // namespace
