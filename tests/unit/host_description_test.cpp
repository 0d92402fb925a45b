// The description that XScreenSaver's and other hosts' settings dialogs build their controls
// from (data/sylvara.xml): every control can say "as the settings program has it" by writing
// nothing, and every on/off choice of the settings file can be turned either way for the run.
#include "shell/run_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readDescription()
{
    std::ifstream in(std::string(SYLVARA_SOURCE_DIR) + "/data/sylvara.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Control {
    std::string id;
    std::vector<std::string> argSets; // one per option; empty when the option writes nothing
};

std::vector<Control> selects(const std::string& xml)
{
    std::vector<Control> controls;
    const std::regex selectPattern("<select id=\"([^\"]+)\">([\\s\\S]*?)</select>");
    const std::regex optionPattern("<option([^>]*)/>");
    const std::regex argSetPattern("arg-set=\"([^\"]*)\"");
    for (std::sregex_iterator s(xml.begin(), xml.end(), selectPattern), end; s != end; ++s) {
        Control control;
        control.id = (*s)[1];
        std::string body = (*s)[2];
        for (std::sregex_iterator o(body.begin(), body.end(), optionPattern); o != end; ++o) {
            std::string attributes = (*o)[1];
            std::smatch argSet;
            control.argSets.push_back(std::regex_search(attributes, argSet, argSetPattern) ? argSet[1].str()
                                                                                           : std::string());
        }
        controls.push_back(control);
    }
    return controls;
}

Settings allFlags(bool on)
{
    Settings s = defaultSettings();
    s.showFrameRate = s.showClock = s.analogClock = s.clock24h = s.nearClock = on;
    s.showCalendar = s.russianCalendar = s.quitOnMouseMove = on;
    return s;
}

bool sameFlags(const Settings& a, const Settings& b)
{
    return a.showFrameRate == b.showFrameRate && a.showClock == b.showClock &&
           a.analogClock == b.analogClock && a.clock24h == b.clock24h && a.nearClock == b.nearClock &&
           a.showCalendar == b.showCalendar && a.russianCalendar == b.russianCalendar &&
           a.quitOnMouseMove == b.quitOnMouseMove;
}

TEST(HostDescription, EveryControlIsAListWhoseFirstChoiceWritesNothing)
{
    std::string xml = readDescription();
    ASSERT_FALSE(xml.empty()) << "data/sylvara.xml not found";
    // A check box can only add its argument, and a slider always writes its number: neither can
    // say "as the settings program has it".
    EXPECT_EQ(xml.find("<boolean"), std::string::npos);
    EXPECT_EQ(xml.find("<number"), std::string::npos);
    std::vector<Control> controls = selects(xml);
    ASSERT_GE(controls.size(), 6u);
    for (const Control& control : controls) {
        SCOPED_TRACE(control.id);
        ASSERT_GE(control.argSets.size(), 3u);
        EXPECT_EQ(control.argSets[0], "");
        for (size_t i = 1; i < control.argSets.size(); ++i) {
            RunOptions options;
            std::string error;
            EXPECT_TRUE(parseRunOptions(control.argSets[i], options, error))
                << control.argSets[i] << ": " << error;
            EXPECT_NE(control.argSets[i], "") << "only the first choice may write nothing";
        }
    }
}

// Over a settings file with every flag on, and one with every flag off, the choices together can
// turn each flag the other way; the first choice of each list leaves the file's flags alone.
TEST(HostDescription, EveryOnOffChoiceCanBeTurnedEitherWay)
{
    std::vector<Control> controls = selects(readDescription());
    bool Settings::*const flags[] = {&Settings::showFrameRate, &Settings::showClock, &Settings::nearClock,
                                     &Settings::showCalendar, &Settings::quitOnMouseMove};
    for (bool fileSays : {true, false}) {
        for (bool Settings::*flag : flags) {
            bool turned = false;
            for (const Control& control : controls) {
                for (size_t i = 0; i < control.argSets.size(); ++i) {
                    RunOptions options;
                    std::string error;
                    ASSERT_TRUE(parseRunOptions(control.argSets[i], options, error));
                    Settings settings = allFlags(fileSays);
                    applyRunOptions(options, settings);
                    if (i == 0) {
                        EXPECT_TRUE(sameFlags(settings, allFlags(fileSays))) << control.id;
                    }
                    if (settings.*flag != fileSays)
                        turned = true;
                }
            }
            EXPECT_TRUE(turned) << "a flag cannot be turned " << (fileSays ? "off" : "on");
        }
    }
}

} // namespace
