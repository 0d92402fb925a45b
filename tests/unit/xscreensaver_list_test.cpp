/*
 * Checks how a Sylvara entry is put into and taken out of an XScreenSaver programs resource.
 * addSylvaraToList appends one enabled entry, or turns on one that is disabled, and reports
 * through ListChange whether the text changed, the entry's place and the entry count. When the
 * file has no list of its own, it builds one from the defaults text passed beside it.
 * removeSylvaraFromList takes every Sylvara entry off, and runsSylvara judges a single entry. Each
 * add case is run a second time to show that repeating the add changes nothing.
 */
#include "xscreensaver_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// XScreenSaver's installed defaults, cut down: the list ends on an entry line without a
// carry-on backslash, and one entry is turned off.
const char* const kDefaults = "! comment: programs: not this one\n"
                              "*fade:\t\t\tTrue\n"
                              "*programs:\t\t\t\t\t\t\\\n"
                              "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                              "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
                              "  GL: \t\t\t\tpipes --root\t\t\t\t    \\n\n"
                              "\n"
                              "*hacks.maze.name: Maze\n";

// The exact line a new entry gets, with the defaults' GL: prefix and tab layout and the \n
// separator but no carry-on backslash. The expected texts follow it with \\\n when more lines of
// the list come after it, or with a plain newline when it ends the list.
const std::string kEntry = "  GL: \t\t\t\tsylvara -root\t\t\t\t    \\n";

// position is the entry's place counting from 1, and count is the number of entries after the add;
// disabled entries count in both.
struct AddCase {
    const char* name;
    std::string file;
    std::string expected; // the file after the add
    int position;
    int count;
};

// Worked case, no file: the defaults' *programs resource is copied without its leading '*'. The
// pipes line gains a carry-on backslash and kEntry follows, so maze, noseguy (off), pipes and
// Sylvara give position 4 of 4. The '!' line naming programs: and the *fade and *hacks lines are
// not carried over. In the last case, a '!' comment and a line reached through foo's carry-on
// backslash are not taken as the resource.
const AddCase kAddCases[] = {
    {"no file: the defaults' list with Sylvara after it", "",
     "programs:\t\t\t\t\t\t\\\n"
     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
     "  GL: \t\t\t\tpipes --root\t\t\t\t    \\n\\\n" +
         kEntry + "\n",
     4, 4},
    {"settings but no list: the settings stay, the defaults' list follows", "timeout: 0:05:00\nlock: False",
     "timeout: 0:05:00\nlock: False\n"
     "programs:\t\t\t\t\t\t\\\n"
     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
     "  GL: \t\t\t\tpipes --root\t\t\t\t    \\n\\\n" +
         kEntry + "\n",
     4, 4},
    {"as XScreenSaver writes it: a line before the blank line that ends the list",
     "# XScreenSaver Preferences File\nmode: one\nselected: 1\nprograms:\t\\\n"
     "  maze -root \\n\\\n"
     "  GL: pipes -root \\n\\\n"
     "\n"
     "pointerHysteresis: 10\n",
     "# XScreenSaver Preferences File\nmode: one\nselected: 1\nprograms:\t\\\n"
     "  maze -root \\n\\\n"
     "  GL: pipes -root \\n\\\n" +
         kEntry + "\\\n" +
         "\n"
         "pointerHysteresis: 10\n",
     3, 3},
    {"hand-edited: the last entry has no \\n and no carry-on",
     "programs: maze -root \\n\\\n   pipes -root\nmode: random\n",
     "programs: maze -root \\n\\\n   pipes -root \\n\\\n" + kEntry + "\nmode: random\n", 3, 3},
    {"hand-edited: the list ends the file without a newline", "programs: maze -root \\n",
     "programs: maze -root \\n\\\n" + kEntry + "\n", 2, 2},
    {"an empty list", "programs:\nlock: True\n", "programs:\\\n" + kEntry + "\nlock: True\n", 1, 1},
    {"the README's line, by its full path: already there",
     "programs: \\\n  maze -root \\n\\\n  GL: /usr/lib/sylvara/Sylvara -root --clock analog \\n\\\n\n",
     "programs: \\\n  maze -root \\n\\\n  GL: /usr/lib/sylvara/Sylvara -root --clock analog \\n\\\n\n", 2, 2},
    {"already there with a name of its own", "programs: \"Leaves\" GL: sylvara -root \\n\\\n  maze -root\n",
     "programs: \"Leaves\" GL: sylvara -root \\n\\\n  maze -root\n", 1, 2},
    {"turned off with '-': turned on, in its place",
     "programs: \\\n-  GL: sylvara -root \\n\\\n  maze -root \\n\\\n\n",
     "programs: \\\n  GL: sylvara -root \\n\\\n  maze -root \\n\\\n\n", 1, 2},
    {"a name that only contains sylvara is another program",
     "programs: \\\n  sylvara-clock -root \\n\\\n  not-sylvara \\n\\\n\n",
     "programs: \\\n  sylvara-clock -root \\n\\\n  not-sylvara \\n\\\n" + kEntry + "\\\n\n", 3, 3},
    {"a comment naming the resource, and a value carried onto a line that looks like it",
     "! programs: commented out\nfoo: bar \\\nprograms: continued\nprograms: \\\n  maze -root \\n\\\n\n",
     "! programs: commented out\nfoo: bar \\\nprograms: continued\nprograms: \\\n  maze -root \\n\\\n" +
         kEntry + "\\\n\n",
     2, 2},
};

TEST(XScreenSaverList, AddPutsOneEnabledEntryAtTheEndAndKeepsEveryOtherLine)
{
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.name);
        ListChange added = addSylvaraToList(c.file, kDefaults);
        ASSERT_TRUE(added.ok);
        EXPECT_EQ(added.text, c.expected);
        // changed must be true exactly when the text differs. So the cases whose expected text
        // equals their input also prove that nothing was flagged.
        EXPECT_EQ(added.changed, c.expected != c.file);
        EXPECT_EQ(added.position, c.position);
        EXPECT_EQ(added.count, c.count);

        // The add is run again on its own result: new, already present and re-enabled entries must
        // all come back unchanged and at the same position.
        ListChange again = addSylvaraToList(added.text, kDefaults);
        EXPECT_TRUE(again.ok);
        EXPECT_FALSE(again.changed) << "a second add changed the file";
        EXPECT_EQ(again.text, added.text);
        EXPECT_EQ(again.position, c.position);
    }
}

// Taking Sylvara off again leaves the other entries as they were, in their order: the list of a
// file that had none stays the defaults' list.
TEST(XScreenSaverList, RemoveTakesOffOnlySylvara)
{
    // count is the number of entries left after the removal.
    struct Case {
        const char* name;
        std::string file;
        std::string expected;
        int count;
    };
    // In the shared-line case the Sylvara entry is cut out of the middle of one line and its
    // neighbours stay on that line. The "no file" case shows that an empty text is still ok and
    // stays empty.
    const Case cases[] = {
        {"its own line goes whole",
         "mode: one\nprograms: \\\n  maze -root \\n\\\n" + kEntry +
             "\\\n  pipes -root \\n\\\n\nlock: False\n",
         "mode: one\nprograms: \\\n  maze -root \\n\\\n  pipes -root \\n\\\n\nlock: False\n", 2},
        {"every Sylvara entry, on or off, by any path",
         "programs: \\\n-  GL: sylvara -root \\n\\\n  maze -root \\n\\\n"
         "  GL: /opt/x/lib/sylvara/Sylvara -root \\n\\\n\n",
         "programs: \\\n  maze -root \\n\\\n\n", 1},
        {"sharing a line with another entry", "programs: maze -root \\n sylvara -root \\n pipes \\n\n",
         "programs: maze -root \\n  pipes \\n\n", 2},
        {"not there: nothing changes", "programs: \\\n  maze -root \\n\\\n\n",
         "programs: \\\n  maze -root \\n\\\n\n", 1},
        {"no list at all: nothing changes", "lock: True\n", "lock: True\n", 0},
        {"no file", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListChange removed = removeSylvaraFromList(c.file);
        EXPECT_TRUE(removed.ok);
        EXPECT_EQ(removed.text, c.expected);
        EXPECT_EQ(removed.changed, c.expected != c.file);
        // A removal never reports a position.
        EXPECT_EQ(removed.position, 0);
        EXPECT_EQ(removed.count, c.count);
    }
}

// Taking Sylvara off after it was added gives back the file as it was before the add.
TEST(XScreenSaverList, AddThenRemoveGivesBackTheFile)
{
    // The add's result for an empty file without kEntry. Removing the entry also takes back the
    // carry-on backslash the add put on the pipes line, so that line ends in \n and a newline
    // again.
    const std::string defaultsList = "programs:\t\t\t\t\t\t\\\n"
                                     "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                     "-\t\t\t\tnoseguy --root\t\t\t\t    \\n\\\n"
                                     "  GL: \t\t\t\tpipes --root\t\t\t\t    \\n\n";
    struct Case {
        const char* name;
        std::string file;
        std::string removed; // after the add and the remove
    };
    const Case cases[] = {
        {"as XScreenSaver writes it",
         "programs:\t\\\n  maze -root \\n\\\n  GL: pipes -root \\n\\\n\nlock: False\n",
         "programs:\t\\\n  maze -root \\n\\\n  GL: pipes -root \\n\\\n\nlock: False\n"},
        {"no file: the defaults' list stays", "", defaultsList},
        {"ending on an entry line", "lock: True\nprograms: maze -root \\n\nmode: one\n",
         "lock: True\nprograms: maze -root \\n\nmode: one\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListChange added = addSylvaraToList(c.file, kDefaults);
        // Every case must really add something, so that the removal has something to take back.
        ASSERT_TRUE(added.changed);
        EXPECT_EQ(removeSylvaraFromList(added.text).text, c.removed);
    }
}

TEST(XScreenSaverList, WithoutAListAndWithoutDefaultsNothingIsWritten)
{
    // Neither an empty defaults text nor one whose only programs resource is commented out with
    // '!' gives a list to start from, so the add fails and leaves the file unchanged.
    for (const char* defaults : {"", "*fade: True\n! *programs: maze\n"}) {
        SCOPED_TRACE(defaults);
        ListChange added = addSylvaraToList("lock: True\n", defaults);
        EXPECT_FALSE(added.ok);
        EXPECT_FALSE(added.changed);
    }
}

TEST(XScreenSaverList, KnowsWhichEntriesRunSylvara)
{
    struct Case {
        const char* entry;
        bool runsSylvara;
    };
    // These cases require that the program is the word after an optional '-', an optional quoted
    // name and an optional word ending in ':'. A full path counts by its last part, in any case. A
    // hyphenated name, an argument, the quoted name alone or an unclosed quote do not count.
    const Case cases[] = {
        {"sylvara -root", true},
        {"GL: sylvara -root --fps", true},
        {"-  GL:  /usr/games/sylvara -root", true},
        {"\"Autumn\" default: Sylvara -root", true},
        {"/usr/lib/sylvara/Sylvara", true},
        {"maze -root", false},
        {"sylvara-other -root", false},
        {"GL: pipes -root --sylvara", false},
        {"\"sylvara\" maze", false},
        {"\"unclosed sylvara", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runsSylvara(c.entry), c.runsSylvara) << c.entry;
}

} // namespace
