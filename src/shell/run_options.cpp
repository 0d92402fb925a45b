// The options are a table of names, each with a handler that takes the value (empty for the
// flags) and sets the fields it stands for. Parsing walks the words of the tail once. The
// one-dash words that screensaver hosts give their hacks are a second, small table: some stand
// for one of our options ("-fps" is "--fps"), the others are the host's business and are passed
// over with their values ("-root", "-window-id ID", "-visual X", "-delay N"). Any other word that
// does not start with "--" belongs to someone else (the mode word) and is passed over too.
#include "shell/run_options.h"

#include "display/display.h"
#include "platform/printable_text.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace {

// Word: the value is the next word or follows '='. SizeWord: as Word, but the next word is taken
// only when it starts with a digit, so that the value may be left out.
enum class Takes { Nothing, Word, SizeWord };

struct OptionRow {
    const char* name;
    Takes takes;
    bool (*apply)(RunOptions& options, const std::string& value);
    const char* valueError; // the end of the line that reports a bad value
};

bool setFrameRate(RunOptions& o, const std::string&)
{
    o.showFrameRate = true;
    return true;
}
bool clearFrameRate(RunOptions& o, const std::string&)
{
    o.showFrameRate = false;
    return true;
}
bool setNear(RunOptions& o, const std::string&)
{
    o.nearClock = true;
    return true;
}
bool setFar(RunOptions& o, const std::string&)
{
    o.nearClock = false;
    return true;
}
bool setMouseQuit(RunOptions& o, const std::string&)
{
    o.quitOnMouseMove = true;
    return true;
}
bool clearMouseQuit(RunOptions& o, const std::string&)
{
    o.quitOnMouseMove = false;
    return true;
}
bool setHelp(RunOptions& o, const std::string&)
{
    o.help = true;
    return true;
}

bool setClock(RunOptions& o, const std::string& value)
{
    if (value == "none") {
        o.showClock = false;
        return true;
    }
    if (value != "analog" && value != "12h" && value != "24h")
        return false;
    o.showClock = true;
    o.analogClock = value == "analog";
    // The analog face has no 12/24-hour form: the setting is left as the file has it.
    if (value != "analog")
        o.clock24h = value == "24h";
    return true;
}

bool setCalendar(RunOptions& o, const std::string& value)
{
    if (value == "none") {
        o.showCalendar = false;
        return true;
    }
    if (value != "sunday" && value != "monday")
        return false;
    o.showCalendar = true;
    o.russianCalendar = value == "monday";
    return true;
}

// Whole text of decimal digits, at most `highest`.
bool readCount(const std::string& text, int highest, int& value)
{
    if (text.empty() || text.size() > 5)
        return false;
    int result = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        result = result * 10 + (c - '0');
    }
    if (result > highest)
        return false;
    value = result;
    return true;
}

bool setMaxFps(RunOptions& o, const std::string& value)
{
    return readCount(value, kHighestFrameLimit, o.maxFps);
}

bool setWindow(RunOptions& o, const std::string& value)
{
    o.window = true;
    o.windowWidth = 0;
    o.windowHeight = 0;
    if (value.empty())
        return true;
    size_t cross = value.find('x');
    int width = 0, height = 0;
    // Sizes an X server can make; smaller than 16 pixels leaves no picture worth the name.
    if (cross == std::string::npos || !readCount(value.substr(0, cross), 16384, width) ||
        !readCount(value.substr(cross + 1), 16384, height) || width < 16 || height < 16)
        return false;
    o.windowWidth = width;
    o.windowHeight = height;
    return true;
}

const OptionRow kOptions[] = {
    {"--fps", Takes::Nothing, setFrameRate, nullptr},
    {"--no-fps", Takes::Nothing, clearFrameRate, nullptr},
    {"--clock", Takes::Word, setClock, "takes analog, 12h, 24h or none"},
    {"--near", Takes::Nothing, setNear, nullptr},
    {"--far", Takes::Nothing, setFar, nullptr},
    {"--calendar", Takes::Word, setCalendar, "takes sunday, monday or none"},
    {"--quit-on-mouse", Takes::Nothing, setMouseQuit, nullptr},
    {"--no-quit-on-mouse", Takes::Nothing, clearMouseQuit, nullptr},
    {"--window", Takes::SizeWord, setWindow, "takes a size such as 800x600"},
    {"--max-fps", Takes::Word, setMaxFps, "takes frames per second, 0 (no limit) to 1000"},
    {"--help", Takes::Nothing, setHelp, nullptr},
};

// A host's one-dash word: either the name of the option it stands for, or a word that is passed
// over together with the given number of values.
struct HostWord {
    const char* word;
    const char* option; // nullptr: passed over
    int values;         // words after it that belong to it when it is passed over
};

const HostWord kHostWords[] = {
    {"-window", "--window", 0},  {"-fps", "--fps", 0},     {"-no-fps", "--no-fps", 0},
    {"-root", nullptr, 0},       {"--root", nullptr, 0},   {"-window-id", nullptr, 1},
    {"--window-id", nullptr, 1}, {"-install", nullptr, 0}, {"-visual", nullptr, 1},
    {"-delay", nullptr, 1},
};

const HostWord* findHostWord(const std::string& word)
{
    for (const HostWord& row : kHostWords)
        if (word == row.word)
            return &row;
    return nullptr;
}

const OptionRow* findOption(const std::string& name)
{
    for (const OptionRow& row : kOptions)
        if (name == row.name)
            return &row;
    return nullptr;
}

} // namespace

bool parseRunOptions(const std::string& tail, RunOptions& options, std::string& error)
{
    std::istringstream stream(tail);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);

    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (const HostWord* host = findHostWord(word)) {
            if (!host->option) {
                i += host->values; // the window id is read by the host window lookup
                continue;
            }
            word = host->option;
        }
        if (word.compare(0, 2, "--") != 0)
            continue;
        size_t equals = word.find('=');
        std::string name = word.substr(0, equals);
        const OptionRow* row = findOption(name);
        if (!row) {
            error = "unknown option \"" + printableText(word) + "\"";
            return false;
        }
        std::string value;
        bool hasValue = equals != std::string::npos;
        if (hasValue)
            value = word.substr(equals + 1);
        if (hasValue && value.empty() && row->takes != Takes::Nothing) {
            error = "option \"" + printableText(name) + "\" " + row->valueError;
            return false;
        }
        if (row->takes == Takes::Nothing && hasValue) {
            error = "option \"" + printableText(name) + "\" takes no value";
            return false;
        }
        if (row->takes == Takes::SizeWord && !hasValue && i + 1 < words.size() &&
            std::isdigit(static_cast<unsigned char>(words[i + 1][0])))
            value = words[++i];
        if (row->takes == Takes::Word && !hasValue) {
            if (i + 1 >= words.size()) {
                error = "option \"" + printableText(name) + "\" " + row->valueError;
                return false;
            }
            value = words[++i];
        }
        if (!row->apply(options, value)) {
            error = "option \"" + printableText(name) + "\" " + row->valueError + ", not \"" +
                    printableText(value) + "\"";
            return false;
        }
    }
    return true;
}

void applyRunOptions(const RunOptions& options, Settings& settings)
{
    settings.showFrameRate = options.showFrameRate.value_or(settings.showFrameRate);
    settings.showClock = options.showClock.value_or(settings.showClock);
    settings.analogClock = options.analogClock.value_or(settings.analogClock);
    settings.clock24h = options.clock24h.value_or(settings.clock24h);
    settings.nearClock = options.nearClock.value_or(settings.nearClock);
    settings.showCalendar = options.showCalendar.value_or(settings.showCalendar);
    settings.russianCalendar = options.russianCalendar.value_or(settings.russianCalendar);
    settings.quitOnMouseMove = options.quitOnMouseMove.value_or(settings.quitOnMouseMove);
}

void windowSize(const RunOptions& options, const Settings& settings, int& width, int& height)
{
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        width = options.windowWidth;
        height = options.windowHeight;
        return;
    }
    width = modeWidth(settings);
    height = modeHeight(settings);
    if (width == 0 || height == 0) {
        width = kWindowWidth;
        height = kWindowHeight;
    }
}

const char* runOptionsUsage()
{
    return "Usage: sylvara [OPTION]...\n"
           "       Sylvara /s | /c | /p HANDLE\n"
           "Runs the saver. The options hold for this run and override the settings file:\n"
           "  --fps, --no-fps         show or hide the frame-rate read-out\n"
           "  --clock analog|12h|24h|none\n"
           "                          the clock's face, or no clock\n"
           "  --near, --far           the clock near the eye (large) or far off (small)\n"
           "  --calendar sunday|monday|none\n"
           "                          weeks from Sunday, or the Russian calendar (Monday)\n"
           "  --quit-on-mouse, --no-quit-on-mouse\n"
           "                          whether moving the mouse ends the saver\n"
           "  --window [WxH]          a window instead of the whole screen: WxH pixels,\n"
           "                          else the settings' resolution, else 1024x768\n"
           "  --max-fps N             at most N frames a second, 0 for no limit\n"
           "                          (default: the display's refresh rate, else 60)\n"
           "  --help                  this text\n"
           "Screensaver hosts' words are taken too: -window, -fps and -no-fps as the options\n"
           "above; -root and -window-id ID (or XSCREENSAVER_WINDOW) name the window to draw\n"
           "in; -install, -visual X and -delay N are passed over. /s, /c and /p take no\n"
           "options.\n";
}
