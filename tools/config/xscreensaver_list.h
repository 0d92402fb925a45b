// XScreenSaver's list of display modes, as its "programs" resource holds it in ~/.xscreensaver
// (and as "*programs" in its installed defaults), edited so that Sylvara is on it or off it.
// The edit touches only the lines of Sylvara's own entry: every other line of the file, the
// other entries, their order and their place numbers stay as they were, so a "selected:" entry
// number still names the same display mode.
#pragma once

#include <string>

// The entry that is added: the command XScreenSaver runs, on a GL visual, the window given.
constexpr const char* kXScreenSaverCommand = "sylvara -root";

struct ListChange {
    bool ok = false;      // false: the file has no list and the defaults hold none either
    bool changed = false; // text differs from the file's
    std::string text;     // the whole new file
    int position = 0;     // Sylvara's entry number, counted from 1 as "xscreensaver-command
                          // -select" counts; 0 when it is not on the list
    int count = 0;        // entries on the list
};

// True when the list entry (its text, "\n" escapes and continuations removed) runs Sylvara:
// its program, after an optional "-" (turned off), quoted name and "VISUAL:", is named sylvara.
bool runsSylvara(const std::string& entry);

// Puts one enabled Sylvara entry at the end of the file's list. A file without a list gets the
// defaults' list (the text of XScreenSaver's installed app-defaults) with Sylvara after it; an
// entry turned off with "-" is turned on; an enabled entry leaves the file as it is.
ListChange addSylvaraToList(const std::string& fileText, const std::string& defaultsText);
// Takes every Sylvara entry off the file's list; a file without one is left as it is.
ListChange removeSylvaraFromList(const std::string& fileText);
