#include "shell/entry.h"

#include <gtest/gtest.h>

namespace {

struct CommandCase {
    const char* tail;
    Mode mode;
    long long handle;
    bool handleRead;
};

// The first word's second character picks /s and /c, whatever the first character is; only
// the whole words "/p" and "/P" preview; the number after the word is read for every line, and
// the number after "/c:" names the settings dialog's owner.
const CommandCase kCommandCases[] = {
    {"", Mode::Saver, 0, false},
    {"s", Mode::Saver, 0, false},
    {"/a", Mode::Saver, 0, false},
    {"/p:1234", Mode::Saver, 0, false},
    {"/P1234", Mode::Saver, 0, false},
    {"/pp 5", Mode::Saver, 5, true},
    {"/S", Mode::StartSaver, 0, false},
    {"-s", Mode::StartSaver, 0, false},
    {"/setup", Mode::StartSaver, 0, false},
    {"  \t/s  ", Mode::StartSaver, 0, false},
    {"/C", Mode::Configure, 0, false},
    {"/c:1234", Mode::Configure, 1234, true},
    {"/C:4194305", Mode::Configure, 4194305, true},
    {"/c:", Mode::Configure, 0, false},
    {"/c:12ab", Mode::Configure, 0, false},
    {"/c:-5", Mode::Configure, 0, false},
    {"/c:99999999999999999999999", Mode::Configure, 0, false},
    {"/s:1234", Mode::StartSaver, 0, false},
    {"-C 77", Mode::Configure, 77, true},
    {"/P 1234", Mode::Preview, 1234, true},
    {"/p\t4194305", Mode::Preview, 4194305, true},
    {"/p -12", Mode::Preview, -12, true},
    {"/p 12abc", Mode::Preview, 12, true},
    {"/p", Mode::Preview, 0, false},
    {"/p   ", Mode::Preview, 0, false},
    {"/p window", Mode::Preview, 0, false},
    {"/p 99999999999999999999999", Mode::Preview, 0, false},
    // The saver's "--" options start with a '-' in second place: they never pick a mode.
    {"--fps", Mode::Saver, 0, false},
    {"--setup", Mode::Saver, 0, false},
    {"--clock analog", Mode::Saver, 0, false},
    {"-root --calendar none", Mode::Saver, 0, false},
    {"/c --help", Mode::Configure, 0, false},
    {"/p 1234 --fps", Mode::Preview, 1234, true},
    // The one-dash words that screensaver hosts give their hacks, first on the line, run the saver.
    {"-window", Mode::Saver, 0, false},
    {"-window-id 0x2a00007", Mode::Saver, 0, true},
    {"-fps -root", Mode::Saver, 0, false},
    {"-no-fps", Mode::Saver, 0, false},
    {"-install -root", Mode::Saver, 0, false},
    {"-visual default", Mode::Saver, 0, false},
    {"-delay 20000 -root", Mode::Saver, 20000, true},
};

TEST(CommandLine, PicksTheModeAndReadsTheHandle)
{
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(std::string("command line \"") + c.tail + "\"");
        CommandLine line = parseCommandLine(c.tail);
        EXPECT_EQ(line.mode, c.mode);
        EXPECT_EQ(line.handleRead, c.handleRead);
        if (c.handleRead) {
            EXPECT_EQ(line.handle, c.handle);
        }
    }
}

// A preview request without a usable window handle has nothing to paint into: status 1,
// without touching any window.
TEST(CommandLine, PreviewWithoutAHandleEndsWithStatusOne)
{
    EXPECT_EQ(sylvaraMain("/p"), 1);
    EXPECT_EQ(sylvaraMain("/P window"), 1);
}

TEST(CommandLine, JoinsTheArgumentsBySingleSpaces)
{
    struct JoinCase {
        std::vector<const char*> argv;
        const char* tail;
    };
    const JoinCase cases[] = {
        {{"Sylvara"}, ""},
        {{"Sylvara", "/s"}, "/s"},
        {{"Sylvara", "/p", "1234"}, "/p 1234"},
        {{"Sylvara", "", "x"}, " x"},
    };
    for (const JoinCase& c : cases) {
        std::vector<char*> argv;
        for (const char* arg : c.argv)
            argv.push_back(const_cast<char*>(arg));
        argv.push_back(nullptr);
        EXPECT_EQ(joinArguments(static_cast<int>(c.argv.size()), argv.data()), c.tail);
    }
    // What the shell split into two arguments reads back as the word and the handle.
    char program[] = "Sylvara";
    char word[] = "/P";
    char handle[] = "1234";
    char* argv[] = {program, word, handle, nullptr};
    CommandLine line = parseCommandLine(joinArguments(3, argv));
    EXPECT_EQ(line.mode, Mode::Preview);
    EXPECT_EQ(line.handle, 1234);
}

} // namespace
