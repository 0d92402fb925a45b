// The settings program. It reads the settings file with the saver's own codec, changes
// options from the command line or an interactive menu, and writes layout 1 back: first to a
// uniquely named "<file>.new.XXXXXX" in the same folder, pushed to the disk, then renamed over
// the file, so the file is always either the old one or the new one whole. Writers take turns
// through a lock on "<file>.lock", held from reading the file to the rename, so two runs at
// once both keep their changes. The two strings and the ignored integer
// of an existing layout-1 file are carried over unchanged. Every argument is checked before
// anything is written: a bad name or value leaves the file as it was.
//
//   config                    menu on a terminal; otherwise the settings and a usage line
//   config --show             the settings as the saver reads them
//   config --set NAME=VALUE…  change options, write, print what was written
//   config --reset            write the defaults, print them
//   config --menu             the interactive menu, terminal or not
//   config --add-to-xscreensaver       put "sylvara -root" on the list in ~/.xscreensaver
//   config --remove-from-xscreensaver  take it off again
//
// Exit status: 0 done; 1 the file could not be written; 2 a bad argument, name or value.
// SYLVARA_CONFIG_STOP_BEFORE_RENAME=1 in the environment stops a write after the new file is
// complete and before the rename, with status 3, as a crash at that moment would.
#include "config.h"

#include "display/display.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/printable_text.h"
#include "shell/settings.h"
#include "config_options.h"
#include "xscreensaver_list.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitBadArgument = 2;
constexpr int kExitStoppedBeforeRename = 3;
// How long a writer waits for another one to let the settings file go, milliseconds.
constexpr int kLockWaitMilliseconds = 5000;

void printSettings(FILE* out, const Settings& settings)
{
    for (const FlagOption& flag : kFlags)
        std::fprintf(out, "%s=%s\n", flag.name, settings.*flag.field ? "on" : "off");
    std::fprintf(out, "resolution=%s\n", describeResolution(settings.resolutionIndex).c_str());
}

void printUsage(FILE* out, const std::string& path)
{
    std::fprintf(out,
                 "usage: config [--show | --set NAME=VALUE... | --reset | --menu |"
                 " --add-to-xscreensaver | --remove-from-xscreensaver]"
                 " (flags: on/off, true/false, 1/0; resolution: 0-9, desktop or a size such as"
                 " 1024x768; settings file: %s)\n",
                 printableText(path).c_str());
}

// New files are "<file>.new.XXXXXX", unique per run; the lock is "<file>.lock" beside it.
std::string newFilePrefix(const std::string& path)
{
    return path + ".new.";
}
std::string lockPath(const std::string& path)
{
    return path + ".lock";
}

// Takes the settings file's lock, waiting up to kLockWaitMilliseconds for another writer to
// finish. Held from reading the file to the rename, so that writers take turns and each one
// starts from the last one's file. A writer that keeps it longer (stopped, or stuck) is named,
// and the file is left as it is.
bool takeLock(const std::string& path, FileLock& lock)
{
    std::string problem;
    bool held = false;
    if (lockFile(lockPath(path), lock, kLockWaitMilliseconds, held, &problem))
        return true;
    if (held)
        std::fprintf(
            stderr,
            "config: the settings file %s is held by another writer: %s; the settings were not changed\n",
            printableText(path).c_str(), problem.c_str());
    else
        std::fprintf(stderr, "config: %s; the settings were not changed\n", problem.c_str());
    return false;
}

// New files that writers killed before their rename left behind. Only a lock holder writes new
// files, so while the lock is held every one of them is stale.
void removeStaleNewFiles(const std::string& path)
{
    std::filesystem::path file(path);
    const std::string stem = file.filename().string() + ".new";
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), failure)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, stem.size(), stem) == 0)
            std::filesystem::remove(entry.path(), failure);
    }
}

} // namespace

// Writes the file through a new, uniquely named file and a rename; the caller holds the lock.
// Returns an exit status.
int writeSettingsFile(const std::string& path, const SettingsFile& settingsFile)
{
    removeStaleNewFiles(path);
    std::string created;
    std::string problem;
    if (!writeUniqueFile(newFilePrefix(path), encodeSettingsFile(settingsFile), created, &problem)) {
        std::fprintf(stderr, "config: %s (disk full?); the settings were not changed\n", problem.c_str());
        return kExitWriteFailed;
    }
    const char* stop = std::getenv("SYLVARA_CONFIG_STOP_BEFORE_RENAME");
    if (stop && std::strcmp(stop, "1") == 0)
        return kExitStoppedBeforeRename;
    if (!replaceFile(created, path, &problem)) {
        std::fprintf(stderr, "config: %s\n", problem.c_str());
        std::remove(created.c_str());
        return kExitWriteFailed;
    }
    return 0;
}

int saveEditedSettings(const std::string& path, const Settings& before, const Settings& edited)
{
    // The file may have changed while the settings were being edited: under the lock, apply the
    // options changed here to the file as it is now, so that no other writer's change is lost.
    FileLock lock;
    if (!takeLock(path, lock))
        return kExitWriteFailed;
    SettingsFile current = readSettingsFile(path);
    mergeChanges(before, edited, current.settings);
    int status = writeSettingsFile(path, current);
    unlockFile(lock);
    return status;
}

namespace {

int writeAndReport(const std::string& path, const SettingsFile& settingsFile)
{
    int status = writeSettingsFile(path, settingsFile);
    if (status == 0)
        printSettings(stdout, settingsFile.settings);
    return status;
}

// XScreenSaver's installed defaults, where its list is when ~/.xscreensaver names none.
const char* const kXScreenSaverDefaults[] = {"/etc/X11/app-defaults/XScreenSaver",
                                             "/usr/share/X11/app-defaults/XScreenSaver"};
constexpr size_t kXScreenSaverFileLimit = 4u << 20; // bytes; the stock defaults file is 24 kB

std::string textOf(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The user's ~/.xscreensaver; a link (a dotfiles folder, say) is followed, so that the edit
// lands in the file it points at and the link stays a link.
std::string xscreensaverFilePath()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::string();
    std::filesystem::path path = std::filesystem::path(home) / ".xscreensaver";
    std::error_code failure;
    if (std::filesystem::is_symlink(path, failure)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(path, failure);
        if (!failure)
            return target.string();
    }
    return path.string();
}

// Adds Sylvara to XScreenSaver's list (add) or takes it off. Returns an exit status.
int editXScreenSaverList(bool add, FILE* out)
{
    std::string path = xscreensaverFilePath();
    if (path.empty()) {
        std::fprintf(stderr, "config: HOME is not set, so there is no ~/.xscreensaver to change\n");
        return kExitWriteFailed;
    }
    std::vector<unsigned char> bytes;
    std::string problem;
    FileReadStatus status = readRegularFile(path, kXScreenSaverFileLimit, bytes, &problem);
    if (status != FileReadStatus::Read && status != FileReadStatus::Missing) {
        std::fprintf(stderr, "config: cannot read %s: %s; it was not changed\n", path.c_str(),
                     problem.c_str());
        return kExitWriteFailed;
    }
    std::string fileText = textOf(bytes);
    ListChange change;
    if (add) {
        std::string defaults;
        for (const char* candidate : kXScreenSaverDefaults) {
            std::vector<unsigned char> defaultBytes;
            if (readRegularFile(candidate, kXScreenSaverFileLimit, defaultBytes) == FileReadStatus::Read) {
                defaults = textOf(defaultBytes);
                break;
            }
        }
        change = addSylvaraToList(fileText, defaults);
        if (!change.ok) {
            std::fprintf(stderr,
                         "config: %s holds no list of display modes and XScreenSaver's defaults (%s) were not"
                         " found: is XScreenSaver installed? %s was not changed\n",
                         path.c_str(), kXScreenSaverDefaults[0], path.c_str());
            return kExitWriteFailed;
        }
    } else {
        change = removeSylvaraFromList(fileText);
    }
    if (change.changed) {
        std::error_code failure;
        std::filesystem::perms mode = std::filesystem::status(path, failure).permissions();
        std::string created;
        if (!writeUniqueFile(path + ".new.",
                             std::vector<unsigned char>(change.text.begin(), change.text.end()), created,
                             &problem)) {
            std::fprintf(stderr, "config: %s (disk full?); %s was not changed\n", problem.c_str(),
                         path.c_str());
            return kExitWriteFailed;
        }
        if (status == FileReadStatus::Read && !failure)
            std::filesystem::permissions(created, mode, failure);
        if (!replaceFile(created, path, &problem)) {
            std::fprintf(stderr, "config: %s\n", problem.c_str());
            std::remove(created.c_str());
            return kExitWriteFailed;
        }
    }
    if (add && change.changed)
        std::fprintf(out,
                     "Added \"%s\" to XScreenSaver's list in %s, as entry %d of %d.\n"
                     "Choose \"Sylvara\" in xscreensaver-settings, or see it now with: xscreensaver-command"
                     " -select %d\n",
                     kXScreenSaverCommand, path.c_str(), change.position, change.count, change.position);
    else if (add)
        std::fprintf(out,
                     "Sylvara is already entry %d of %d of XScreenSaver's list in %s; nothing changed.\n",
                     change.position, change.count, path.c_str());
    else if (change.changed)
        std::fprintf(out, "Took Sylvara off XScreenSaver's list in %s.\n", path.c_str());
    else
        std::fprintf(out, "Sylvara is not on XScreenSaver's list in %s; nothing changed.\n", path.c_str());
    return 0;
}

void printMenu(FILE* out, const std::string& path, const Settings& settings)
{
    std::fprintf(out, "\nSylvara settings (%s)\n", printableText(path).c_str());
    int number = 1;
    for (const FlagOption& flag : kFlags)
        std::fprintf(out, "  %d  %-16s %s\n", number++, flag.name, settings.*flag.field ? "on" : "off");
    std::fprintf(out, "  %d  %-16s %s\n", number, "resolution",
                 describeResolution(settings.resolutionIndex).c_str());
    std::fprintf(out, "1-8 toggle a flag, 9 steps through the video modes (or \"9 1024x768\"),\n"
                      "NAME=VALUE sets an option, d restores the defaults, s saves and quits,\n"
                      "q quits without saving, x adds Sylvara to XScreenSaver's list.\n> ");
    std::fflush(out);
}

bool readLine(FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        if (line.size() < 4096)
            line += static_cast<char>(c);
    if (c == EOF && line.empty())
        return false;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start])))
        ++start;
    line.erase(0, start);
    return true;
}

int runMenu(const std::string& path, FILE* in, FILE* out)
{
    const Settings shown = readSettingsFile(path).settings;
    Settings settings = shown;
    const int flagCount = kFlagCount;
    std::string line;
    for (;;) {
        printMenu(out, path, settings);
        if (!readLine(in, line) || line == "q" || line == "Q") {
            std::fprintf(out, "\nNot saved.\n");
            return 0;
        }
        if (line == "s" || line == "S") {
            int status = saveEditedSettings(path, shown, settings);
            if (status == 0)
                std::fprintf(out, "Saved.\n");
            return status;
        }
        if (line == "x" || line == "X") {
            editXScreenSaverList(true, out);
            continue;
        }
        if (line == "d" || line == "D") {
            settings = defaultSettings();
            continue;
        }
        std::string error;
        if (line.find('=') != std::string::npos) {
            if (!applyAssignment(line, settings, error))
                std::fprintf(out, "%s\n", error.c_str());
            continue;
        }
        int number = std::atoi(line.c_str());
        if (number >= 1 && number <= flagCount && line.size() == 1) {
            bool Settings::*field = kFlags[number - 1].field;
            settings.*field = !(settings.*field);
        } else if (number == flagCount + 1 && line[0] == '0' + flagCount + 1) {
            std::string value = line.substr(1);
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value[0])))
                value.erase(0, 1);
            if (value.empty()) {
                int32_t index = settings.resolutionIndex;
                settings.resolutionIndex = (index < 0 || index >= kResolutionCount - 1) ? 0 : index + 1;
            } else if (!applyAssignment("resolution=" + value, settings, error)) {
                std::fprintf(out, "%s\n", error.c_str());
            }
        } else if (!line.empty()) {
            std::fprintf(out, "Not a choice: \"%s\"\n", printableText(line).c_str());
        }
    }
}

int badArgument(const std::string& message)
{
    std::fprintf(stderr, "config: %s\n", message.c_str());
    return kExitBadArgument;
}

} // namespace

int configMain(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string path = settingsFilePath();
    if (path.empty()) {
        std::fprintf(stderr, "config: the settings folder cannot be found or created\n");
        return kExitWriteFailed;
    }
    // A settings file that is a symbolic link (into a folder of dotfiles, say) is written at the
    // link's final target, so the link stays and points at the new settings. The lock and the new
    // files sit beside the target, so that writers through different links take turns too.
    std::string linkProblem;
    std::string target = finalLinkTarget(path, &linkProblem);
    auto linkLoop = [&]() {
        std::fprintf(stderr, "config: %s; the settings were not changed\n", linkProblem.c_str());
        return kExitWriteFailed;
    };

    if (args.empty()) {
        if (standardStreamsAreTerminal())
            return target.empty() ? linkLoop() : runMenu(target, stdin, stdout);
        printSettings(stdout, readSettingsFile(path).settings);
        printUsage(stdout, path);
        return 0;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        printUsage(stdout, path);
        return 0;
    }
    if (command == "--show" || command == "--menu" || command == "--reset") {
        if (args.size() > 1)
            return badArgument(command + " takes no arguments, got \"" + printableText(args[1]) + "\"");
        if (command == "--show") {
            printSettings(stdout, readSettingsFile(path).settings);
            return 0;
        }
        if (target.empty())
            return linkLoop();
        if (command == "--menu")
            return runMenu(target, stdin, stdout);
        FileLock lock;
        if (!takeLock(target, lock))
            return kExitWriteFailed;
        SettingsFile settingsFile = readSettingsFile(target);
        settingsFile.settings = defaultSettings();
        int status = writeAndReport(target, settingsFile);
        unlockFile(lock);
        return status;
    }
    if (command == "--add-to-xscreensaver" || command == "--remove-from-xscreensaver") {
        if (args.size() > 1)
            return badArgument(command + " takes no arguments, got \"" + args[1] + "\"");
        return editXScreenSaverList(command == "--add-to-xscreensaver", stdout);
    }
    if (command == "--set") {
        if (args.size() < 2)
            return badArgument("--set needs at least one NAME=VALUE");
        // Every argument is checked before the lock is taken, and applied to the file as it is
        // once the lock is held.
        Settings scratch;
        for (size_t i = 1; i < args.size(); ++i) {
            std::string error;
            if (!applyAssignment(args[i], scratch, error))
                return badArgument(error);
        }
        if (target.empty())
            return linkLoop();
        FileLock lock;
        if (!takeLock(target, lock))
            return kExitWriteFailed;
        SettingsFile settingsFile = readSettingsFile(target);
        for (size_t i = 1; i < args.size(); ++i) {
            std::string error;
            applyAssignment(args[i], settingsFile.settings, error);
        }
        int status = writeAndReport(target, settingsFile);
        unlockFile(lock);
        return status;
    }
    return badArgument("unknown command \"" + printableText(command) + "\"; try --help");
}
