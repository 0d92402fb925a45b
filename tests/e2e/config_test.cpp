// The settings program "config" run as the user runs it, with the settings folder pointed at
// a temporary one; what it writes is read back with the saver's own reader (loadSettings).
// Also "Sylvara /c", which starts it from the installation directory.
#include "shell/settings.h"
#include "support/e2e_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kConfig = SYLVARA_INSTALL_TREE "/config";

class ConfigTest : public ::testing::Test {
  protected:
    TempDir dir;

    std::string folder() const { return dir.file("config-home/nested"); }
    std::string settingsPath() const { return folder() + "/Tavrix_Sylvara_cfg"; }

    ProgramResult config(const std::vector<std::string>& words, const std::string& input = "",
                         const EnvChanges& extraEnvironment = {})
    {
        EnvChanges changes = {{"XDG_CONFIG_HOME", folder()}};
        changes.insert(changes.end(), extraEnvironment.begin(), extraEnvironment.end());
        return runProgram(kConfig, words, environmentWith(changes), input);
    }

    // What the saver reads from the file, as it reads it.
    Settings saverSettings()
    {
        FILE* stream = std::fopen(settingsPath().c_str(), "rb");
        EXPECT_NE(stream, nullptr);
        if (!stream)
            return defaultSettings();
        Settings settings = loadSettings(stream);
        std::fclose(stream);
        return settings;
    }

    // New files beside the settings file that no rename took ("Tavrix_Sylvara_cfg.new…").
    size_t newFilesLeft() const
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            count += entry.path().filename().string().rfind("Tavrix_Sylvara_cfg.new", 0) == 0;
        return count;
    }

    void writeSettings(const SettingsFile& file)
    {
        makeFolders(folder());
        writeFileBytes(settingsPath(), encodeSettingsFile(file));
    }
};

bool sameSettings(const Settings& a, const Settings& b)
{
    return a.showFrameRate == b.showFrameRate && a.showClock == b.showClock &&
           a.analogClock == b.analogClock && a.clock24h == b.clock24h && a.nearClock == b.nearClock &&
           a.showCalendar == b.showCalendar && a.russianCalendar == b.russianCalendar &&
           a.quitOnMouseMove == b.quitOnMouseMove && a.resolutionIndex == b.resolutionIndex;
}

// A file holding two strings, an ignored integer and options that are not the defaults.
SettingsFile userFile()
{
    SettingsFile file;
    file.firstString = "Hello";
    file.secondString = "abc";
    file.ignored = 0x12345678;
    file.settings.showFrameRate = true;
    file.settings.analogClock = true;
    file.settings.russianCalendar = true;
    file.settings.quitOnMouseMove = true;
    file.settings.resolutionIndex = 5;
    return file;
}

} // namespace

TEST_F(ConfigTest, EveryOptionSetIsWhatTheSaverReads)
{
    struct Case {
        const char* assignment;
        void (*change)(Settings&);
    };
    const Case cases[] = {
        {"showFrameRate=on", [](Settings& s) { s.showFrameRate = true; }},
        {"showClock=off", [](Settings& s) { s.showClock = false; }},
        {"analogClock=true", [](Settings& s) { s.analogClock = true; }},
        {"clock24h=1", [](Settings& s) { s.clock24h = true; }},
        {"nearClock=false", [](Settings& s) { s.nearClock = false; }},
        {"showCalendar=0", [](Settings& s) { s.showCalendar = false; }},
        {"russianCalendar=ON", [](Settings& s) { s.russianCalendar = true; }},
        {"quitOnMouseMove=on", [](Settings& s) { s.quitOnMouseMove = true; }},
        {"resolution=9", [](Settings& s) { s.resolutionIndex = 9; }},
        {"resolution=1024x768", [](Settings& s) { s.resolutionIndex = 3; }},
        {"resolutionIndex=1280x800", [](Settings& s) { s.resolutionIndex = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        std::remove(settingsPath().c_str());
        ProgramResult result = config({"--set", c.assignment});
        ASSERT_EQ(result.status, 0) << result.err;
        Settings expected = defaultSettings();
        c.change(expected);
        EXPECT_TRUE(sameSettings(saverSettings(), expected));
        // What it printed is what it wrote, and --show agrees.
        EXPECT_EQ(config({"--show"}).out, result.out);
    }
}

TEST_F(ConfigTest, SeveralOptionsAtOnceThenReset)
{
    ProgramResult set = config({"--set", "showClock=off", "clock24h=on", "resolution=640x480"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("showClock=off\n"), std::string::npos);
    EXPECT_NE(set.out.find("clock24h=on\n"), std::string::npos);
    EXPECT_NE(set.out.find("resolution=1 (640x480"), std::string::npos);
    Settings expected = defaultSettings();
    expected.showClock = false;
    expected.clock24h = true;
    expected.resolutionIndex = 1;
    EXPECT_TRUE(sameSettings(saverSettings(), expected));

    ProgramResult reset = config({"--reset"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_TRUE(sameSettings(saverSettings(), defaultSettings()));
    EXPECT_EQ(reset.out, config({"--show"}).out);
}

TEST_F(ConfigTest, StringsAndIgnoredIntegerSurviveAWrite)
{
    for (const char* words : {"--set", "--reset"}) {
        SCOPED_TRACE(words);
        writeSettings(userFile());
        std::vector<std::string> args = {words};
        if (std::string(words) == "--set")
            args.push_back("showClock=off");
        ASSERT_EQ(config(args).status, 0);
        SettingsFile expected = userFile();
        if (std::string(words) == "--set")
            expected.settings.showClock = false;
        else
            expected.settings = defaultSettings();
        EXPECT_EQ(readFileBytes(settingsPath()), encodeSettingsFile(expected));
    }
}

TEST_F(ConfigTest, BadNameOrValueLeavesTheFileByteIdentical)
{
    writeSettings(userFile());
    const std::vector<unsigned char> before = readFileBytes(settingsPath());
    const std::vector<std::vector<std::string>> commandLines = {
        {"--set", "bogus=on"},
        {"--set", "showClock=maybe"},
        {"--set", "showClock=on", "resolution=10"},
        {"--set", "resolution=1234x567"},
        {"--set", "showClock"},
        {"--set"},
        {"--frobnicate"},
        {"--reset", "now"},
        // Raw bytes of a word come back escaped: a line break, a terminal's escape sequence,
        // bytes that are not UTF-8.
        {"--set", "bad\nname=on"},
        {"--set", "showClock=\x1B[2J\xFF"},
        {"--frob\x1B]0;title\x07"},
    };
    for (const std::vector<std::string>& words : commandLines) {
        SCOPED_TRACE(words.back());
        ProgramResult result = config(words);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_FALSE(result.err.empty());
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err; // one line
        EXPECT_EQ(result.err.find_first_of("\x1B\x07\xFF"), std::string::npos) << result.err;
        EXPECT_EQ(readFileBytes(settingsPath()), before);
    }
}

// A writer that holds the lock and does not let go (stopped, here) makes another writer wait a
// bounded time, then say which file is held and end with status 1, the file as it was.
TEST_F(ConfigTest, ALockHeldByAStoppedWriterIsReportedAndTheFileKept)
{
    writeSettings(userFile());
    const std::vector<unsigned char> before = readFileBytes(settingsPath());
    const std::string lock = settingsPath() + ".lock";
    const std::string flock = findInPath("flock");
    ChildProcess holder;
    ASSERT_TRUE(startChild(holder, flock, {lock, "sleep", "600"}, environmentWith({})));
    // Held once a try without waiting fails.
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        held = runProgram(flock, {"-n", lock, "true"}, environmentWith({})).status == 1;
        if (!held)
            sleepMs(50);
    }
    ASSERT_TRUE(held) << "flock never took the lock";
    ASSERT_EQ(kill(-holder.pid, SIGSTOP), 0);

    ProgramResult result = config({"--set", "showClock=off"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "config: the settings file " + settingsPath() +
                              " is held by another writer: another "
                              "program holds the lock " +
                              lock +
                              " and did not let go within 5 s; the settings were "
                              "not changed\n");
    EXPECT_EQ(readFileBytes(settingsPath()), before);
    EXPECT_EQ(newFilesLeft(), 0u);

    kill(-holder.pid, SIGKILL);
    kill(-holder.pid, SIGCONT);
    ASSERT_TRUE(waitForExit(holder, 10000));
    ASSERT_EQ(config({"--set", "showClock=off"}).status, 0);
    EXPECT_FALSE(saverSettings().showClock);
}

// A settings file that is a symbolic link (into a folder of dotfiles), even through a chain of
// links, is replaced at its final target: the links stay links and read the new settings.
TEST_F(ConfigTest, ASettingsFileThatIsALinkIsWrittenAtItsTarget)
{
    makeFolders(folder());
    makeFolders(dir.file("dotfiles"));
    const std::string target = dir.file("dotfiles/sylvara.cfg");
    writeFileBytes(target, encodeSettingsFile(userFile()));
    // settings -> middle (relative, in the same folder) -> the dotfiles' file (absolute).
    ASSERT_EQ(symlink(target.c_str(), (folder() + "/middle").c_str()), 0);
    ASSERT_EQ(symlink("middle", settingsPath().c_str()), 0);

    ProgramResult result = config({"--set", "showClock=off", "clock24h=on"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& link : {settingsPath(), folder() + "/middle"}) {
        struct stat info;
        ASSERT_EQ(lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is no longer a link";
    }
    SettingsFile expected = userFile();
    expected.settings.showClock = false;
    expected.settings.clock24h = true;
    EXPECT_EQ(readFileBytes(target), encodeSettingsFile(expected));
    EXPECT_TRUE(sameSettings(saverSettings(), expected.settings));
    // The lock and the new files were beside the target; nothing stayed behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("dotfiles")))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();

    // A link that leads to itself names no file to write: refused, nothing made.
    std::filesystem::remove(settingsPath());
    ASSERT_EQ(symlink("Tavrix_Sylvara_cfg", settingsPath().c_str()), 0);
    result = config({"--set", "showClock=on"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "config: " + settingsPath() + " is a loop of symbolic links; the settings were not changed\n");
    EXPECT_EQ(newFilesLeft(), 0u);
}

TEST_F(ConfigTest, WriteStoppedBeforeTheRenameLeavesTheOldFile)
{
    writeSettings(userFile());
    const std::vector<unsigned char> before = readFileBytes(settingsPath());
    ProgramResult result =
        config({"--set", "showClock=off"}, "", {{"SYLVARA_CONFIG_STOP_BEFORE_RENAME", "1"}});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(readFileBytes(settingsPath()), before);
    // The complete new file waits beside it; the next run replaces the old file and clears it away.
    EXPECT_EQ(newFilesLeft(), 1u);
    ASSERT_EQ(config({"--set", "showClock=off"}).status, 0);
    EXPECT_FALSE(saverSettings().showClock);
    EXPECT_EQ(newFilesLeft(), 0u);
}

// Every option but one keeps the file's value; each writer below changes a different one.
const char* const kOneChangeEach[] = {
    "showFrameRate=off", "showClock=off",       "analogClock=off",     "clock24h=on",  "nearClock=off",
    "showCalendar=off",  "russianCalendar=off", "quitOnMouseMove=off", "resolution=2",
};

// userFile() with every change of kOneChangeEach made.
SettingsFile everyChangeMade()
{
    SettingsFile file = userFile();
    Settings& s = file.settings;
    s.showFrameRate = s.showClock = s.analogClock = s.nearClock = false;
    s.showCalendar = s.russianCalendar = s.quitOnMouseMove = false;
    s.clock24h = true;
    s.resolutionIndex = 2;
    return file;
}

TEST_F(ConfigTest, WritersRunningAtOnceAllKeepTheirChanges)
{
    const std::vector<unsigned char> complete = encodeSettingsFile(everyChangeMade());
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeSettings(userFile());
        const std::vector<std::string> environment = environmentWith({{"XDG_CONFIG_HOME", folder()}});
        std::vector<std::unique_ptr<ChildProcess>> writers;
        for (const char* change : kOneChangeEach) {
            writers.push_back(std::make_unique<ChildProcess>());
            ASSERT_TRUE(startChild(*writers.back(), kConfig, {"--set", change}, environment));
        }
        // A reader at the same time always finds a whole file (every version is as long).
        bool running = true;
        while (running) {
            EXPECT_EQ(readFileBytes(settingsPath()).size(), complete.size());
            running = false;
            for (auto& writer : writers)
                running = running || isRunning(*writer);
        }
        for (auto& writer : writers) {
            ASSERT_TRUE(waitForExit(*writer, 20000));
            EXPECT_EQ(exitCode(*writer), 0) << standardError(*writer);
        }
        EXPECT_EQ(readFileBytes(settingsPath()), complete);
        EXPECT_EQ(newFilesLeft(), 0u);
    }
}

TEST_F(ConfigTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    writeSettings(userFile());
    const std::vector<unsigned char> before = encodeSettingsFile(userFile());
    SettingsFile changed = userFile();
    changed.settings.showClock = false;
    const std::vector<unsigned char> after = encodeSettingsFile(changed);
    const std::vector<std::string> environment = environmentWith({{"XDG_CONFIG_HOME", folder()}});
    std::srand(20);
    int keptOld = 0, tookNew = 0;
    for (int round = 0; round < 40; ++round) {
        writeSettings(userFile());
        ChildProcess writer;
        ASSERT_TRUE(startChild(writer, kConfig, {"--set", "showClock=off"}, environment));
        std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 4000));
        kill(writer.pid, SIGKILL);
        waitForExit(writer, 20000);
        const std::vector<unsigned char> now = readFileBytes(settingsPath());
        EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
        (now == before ? keptOld : tookNew) += 1;
        // The lock died with the writer: the next one is not held up and clears what it left.
        ASSERT_EQ(config({"--set", "nearClock=off"}).status, 0);
        EXPECT_FALSE(saverSettings().nearClock);
        EXPECT_EQ(newFilesLeft(), 0u);
    }
    std::printf("killed writers: %d left the old file, %d the new one\n", keptOld, tookNew);
}

TEST_F(ConfigTest, OlderLayoutOrDamagedFileIsReplacedByLayout1)
{
    makeFolders(folder());
    const std::vector<std::vector<unsigned char>> files = {
        {2, 0, 0, 0, 9, 9, 9, 9, 1, 1, 1, 1},       // layout 2
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 1}, // first string longer than the file
    };
    for (const std::vector<unsigned char>& bytes : files) {
        writeFileBytes(settingsPath(), bytes);
        ProgramResult show = config({"--show"});
        EXPECT_EQ(show.status, 0);
        EXPECT_NE(show.out.find("showClock=on\nanalogClock=off\n"), std::string::npos) << show.out;
        ASSERT_EQ(config({"--set", "clock24h=on"}).status, 0);
        SettingsFile expected;
        expected.settings.clock24h = true;
        EXPECT_EQ(readFileBytes(settingsPath()), encodeSettingsFile(expected));
    }
}

TEST_F(ConfigTest, WithoutATerminalPrintsTheSettingsAndUsage)
{
    writeSettings(userFile());
    const std::vector<unsigned char> before = readFileBytes(settingsPath());
    ProgramResult result = config({});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find(config({"--show"}).out), 0u) << result.out;
    EXPECT_NE(result.out.find("usage: config"), std::string::npos);
    EXPECT_EQ(readFileBytes(settingsPath()), before);
}

TEST_F(ConfigTest, MenuTogglesAndSaves)
{
    writeSettings(userFile());
    // Toggle showFrameRate (on -> off) and showClock (on -> off), choose 800x600, save.
    ProgramResult saved = config({"--menu"}, "1\n2\n9 800x600\nnot-a-choice\ns\n");
    ASSERT_EQ(saved.status, 0) << saved.err;
    SettingsFile expected = userFile();
    expected.settings.showFrameRate = false;
    expected.settings.showClock = false;
    expected.settings.resolutionIndex = 2;
    EXPECT_EQ(readFileBytes(settingsPath()), encodeSettingsFile(expected));

    // Quitting, or the input ending, saves nothing.
    for (const char* input : {"d\nq\n", "3\n"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(config({"--menu"}, input).status, 0);
        EXPECT_EQ(readFileBytes(settingsPath()), encodeSettingsFile(expected));
    }
}

// The user's ~/.xscreensaver, as a person edits it by hand: comments, settings after the list,
// a turned-off entry, and "selected:" pointing at an entry that must keep its number.
const char* const kHandEdited = "# my XScreenSaver settings\n"
                                "timeout:\t0:07:00\n"
                                "mode:\t\tone\n"
                                "selected:\t1\n"
                                "programs:\t\t\t\t\t\t\\\n"
                                "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                                "-\t\t\t\tnoseguy -root\t\t\t\t    \\n\\\n"
                                "  GL: \t\t\t\tpipes -root --fast\t\t\t    \\n\\\n"
                                "\n"
                                "pointerHysteresis:\t10\n";

class XScreenSaverListTest : public ConfigTest {
  protected:
    std::string home() const { return dir.file("home"); }
    std::string listFile() const { return home() + "/.xscreensaver"; }
    ProgramResult edit(const std::string& command) { return config({command}, "", {{"HOME", home()}}); }
};

TEST_F(XScreenSaverListTest, AddsOneLineToAHandEditedFileOnceAndRemovesIt)
{
    makeFolders(home());
    writeFileText(listFile(), kHandEdited);
    std::filesystem::permissions(listFile(), std::filesystem::perms(0600));

    ProgramResult added = edit("--add-to-xscreensaver");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("entry 4 of 4"), std::string::npos) << added.out;
    std::string text = readFileText(listFile());
    const std::string line = "  GL: \t\t\t\tsylvara -root\t\t\t\t    \\n\\\n";
    std::string expected = kHandEdited;
    expected.insert(expected.find("\n\npointerHysteresis") + 1, line);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(std::filesystem::status(listFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600))
        << "the file's permissions were not kept";

    ProgramResult again = edit("--add-to-xscreensaver");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("already entry 4"), std::string::npos) << again.out;
    EXPECT_EQ(readFileText(listFile()), expected);

    ProgramResult removed = edit("--remove-from-xscreensaver");
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(readFileText(listFile()), kHandEdited);
    ProgramResult removedAgain = edit("--remove-from-xscreensaver");
    EXPECT_EQ(removedAgain.status, 0);
    EXPECT_NE(removedAgain.out.find("not on XScreenSaver's list"), std::string::npos) << removedAgain.out;
    EXPECT_EQ(readFileText(listFile()), kHandEdited);
    for (const auto& entry : std::filesystem::directory_iterator(home()))
        EXPECT_EQ(entry.path().filename(), ".xscreensaver") << "left behind";
}

TEST_F(XScreenSaverListTest, TheMenuAddsSylvaraToo)
{
    makeFolders(home());
    writeFileText(listFile(), kHandEdited);
    ProgramResult menu = config({"--menu"}, "x\nq\n", {{"HOME", home()}});
    EXPECT_EQ(menu.status, 0) << menu.err;
    EXPECT_NE(menu.out.find("entry 4 of 4"), std::string::npos) << menu.out;
    EXPECT_NE(readFileText(listFile()).find("sylvara -root"), std::string::npos);
}

// A ~/.xscreensaver kept elsewhere through a link stays a link; the file it names is edited.
TEST_F(XScreenSaverListTest, FollowsALinkToTheFile)
{
    makeFolders(home());
    makeFolders(dir.file("dotfiles"));
    writeFileText(dir.file("dotfiles/xscreensaver"), kHandEdited);
    std::filesystem::create_symlink(dir.file("dotfiles/xscreensaver"), listFile());
    ASSERT_EQ(edit("--add-to-xscreensaver").status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(listFile()));
    EXPECT_NE(readFileText(dir.file("dotfiles/xscreensaver")).find("sylvara -root"), std::string::npos);
}

// What cannot be read or has nowhere to go is reported with status 1 and changes nothing.
TEST_F(XScreenSaverListTest, AFileThatCannotBeReadIsLeftAlone)
{
    makeFolders(listFile()); // a folder where the file should be
    ProgramResult added = edit("--add-to-xscreensaver");
    EXPECT_EQ(added.status, 1);
    EXPECT_NE(added.err.find(".xscreensaver"), std::string::npos) << added.err;
    EXPECT_TRUE(std::filesystem::is_directory(listFile()));

    ProgramResult noHome = config({"--add-to-xscreensaver"}, "", {{"HOME", ""}});
    EXPECT_EQ(noHome.status, 1);
    EXPECT_NE(noHome.err.find("HOME"), std::string::npos) << noHome.err;

    ProgramResult extra = config({"--add-to-xscreensaver", "now"}, "", {{"HOME", home()}});
    EXPECT_EQ(extra.status, 2);
}

TEST(ConfigLaunch, SlashCStartsTheSettingsProgramAndReturns)
{
    SaverSandbox sandbox;
    // A stand-in settings program that leaves a marker in its working directory.
    writeInstalledScript(sandbox, "config", "echo started > started-marker\n");

    // No display: starting the settings program needs none.
    ProgramResult result =
        runProgram(sylvaraExecutable(), {"/c"}, sandboxEnvironment(sandbox, unusedDisplay()));
    EXPECT_EQ(result.status, 0);
    std::string marker = sandbox.installDir + "started-marker";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fileExists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fileExists(marker));
}
