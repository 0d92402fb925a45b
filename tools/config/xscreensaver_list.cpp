// The list is an X resource value spread over lines: a backslash at the end of a line carries
// the value on to the next one, and the two characters "\n" end one entry. The reader walks the
// raw text once and notes where each entry starts and ends in it, so that an edit can insert or
// cut exactly those characters and leave the user's own layout of every other line alone.
#include "xscreensaver_list.h"

#include <cctype>
#include <vector>

namespace {

struct RawEntry {
    size_t start = 0;        // offset of its first character in the file
    size_t end = 0;          // offset just past it, after its "\n" when it has one
    bool terminated = false; // ended by "\n" rather than by the end of the list
    std::string text;        // continuations taken out, blanks around it trimmed
};

struct RawList {
    bool found = false;
    size_t header = 0;     // offset of the line that names the resource
    size_t valueStart = 0; // just past the ':'
    size_t end = 0;        // offset of the newline that ends the value, or the text's size
    std::vector<RawEntry> entries;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The resource's name at the start of a line: "programs:" in the user's file, "*programs:" or
// "XScreenSaver.programs:" in the app-defaults; returns the offset past the ':' or npos.
size_t matchResourceName(const std::string& text, size_t line)
{
    size_t i = line;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::string className = "XScreenSaver";
    if (text.compare(i, className.size(), className) == 0)
        i += className.size();
    if (i < text.size() && (text[i] == '*' || text[i] == '.'))
        ++i;
    const std::string name = "programs";
    if (text.compare(i, name.size(), name) != 0)
        return std::string::npos;
    i += name.size();
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i < text.size() && text[i] == ':' ? i + 1 : std::string::npos;
}

void finishEntry(RawList& list, RawEntry& entry, size_t end, bool terminated)
{
    while (!entry.text.empty() && isBlank(entry.text.back()))
        entry.text.pop_back();
    if (!entry.text.empty()) {
        entry.end = end;
        entry.terminated = terminated;
        list.entries.push_back(entry);
    }
    entry = RawEntry();
}

RawList readList(const std::string& text)
{
    RawList list;
    // The resource starts at the first line that names it; a line continued from the one before
    // is part of another value and is not a start.
    size_t line = 0;
    bool continued = false;
    while (line < text.size()) {
        size_t next = text.find('\n', line);
        size_t lineEnd = next == std::string::npos ? text.size() : next;
        size_t valueStart = continued ? std::string::npos : matchResourceName(text, line);
        if (valueStart != std::string::npos) {
            list.found = true;
            list.header = line;
            list.valueStart = valueStart;
            break;
        }
        size_t last = lineEnd;
        while (last > line && text[last - 1] == '\r')
            --last;
        bool comment = !continued && line < text.size() && (text[line] == '!' || text[line] == '#');
        continued = !comment && last > line && text[last - 1] == '\\';
        if (next == std::string::npos)
            break;
        line = next + 1;
    }
    if (!list.found)
        return list;

    RawEntry entry;
    size_t i = list.valueStart;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\\' && i + 1 < n && text[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (c == '\\' && i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 3;
            continue;
        }
        if (c == '\n')
            break;
        if (c == '\\' && i + 1 < n && text[i + 1] == 'n') {
            finishEntry(list, entry, i + 2, true);
            i += 2;
            continue;
        }
        if (entry.text.empty() && isBlank(c)) {
            ++i;
            continue;
        }
        if (entry.text.empty())
            entry.start = i;
        entry.text += c;
        if (c == '\\' && i + 1 < n) {
            entry.text += text[i + 1];
            ++i;
        }
        ++i;
    }
    list.end = i;
    finishEntry(list, entry, i, false);
    return list;
}

int sylvaraEntry(const RawList& list, bool enabledOnly)
{
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const std::string& text = list.entries[i].text;
        if (runsSylvara(text) && (!enabledOnly || text[0] != '-'))
            return static_cast<int>(i);
    }
    return -1;
}

ListChange result(const std::string& text, bool changed)
{
    ListChange change;
    RawList list = readList(text);
    change.ok = list.found || !changed;
    change.changed = changed;
    change.text = text;
    change.count = static_cast<int>(list.entries.size());
    int at = sylvaraEntry(list, true);
    change.position = at < 0 ? 0 : at + 1;
    return change;
}

} // namespace

bool runsSylvara(const std::string& entry)
{
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < entry.size() && isBlank(entry[i]))
            ++i;
    };
    skipBlanks();
    if (i < entry.size() && entry[i] == '-')
        ++i;
    skipBlanks();
    if (i < entry.size() && entry[i] == '"') {
        size_t close = entry.find('"', i + 1);
        if (close == std::string::npos)
            return false;
        i = close + 1;
        skipBlanks();
    }
    // A visual name ends with ':' and contains no blank: "GL:", "default:".
    size_t word = i;
    while (i < entry.size() && !isBlank(entry[i]) && entry[i] != ':')
        ++i;
    if (i < entry.size() && entry[i] == ':') {
        ++i;
        skipBlanks();
        word = i;
        while (i < entry.size() && !isBlank(entry[i]))
            ++i;
    }
    std::string program = entry.substr(word, i - word);
    size_t slash = program.rfind('/');
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    for (char& c : program)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return program == "sylvara";
}

ListChange addSylvaraToList(const std::string& fileText, const std::string& defaultsText)
{
    std::string text = fileText;
    RawList list = readList(text);
    if (!list.found) {
        // XScreenSaver takes the defaults' list while the file names none; the file now names
        // that list with Sylvara on it, the way XScreenSaver's settings program writes it.
        RawList defaults = readList(defaultsText);
        if (!defaults.found)
            return ListChange();
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        text +=
            "programs:" + defaultsText.substr(defaults.valueStart, defaults.end - defaults.valueStart) + "\n";
        list = readList(text);
    }
    if (sylvaraEntry(list, true) >= 0)
        return result(text, text != fileText);
    int off = sylvaraEntry(list, false);
    if (off >= 0) {
        text.erase(list.entries[static_cast<size_t>(off)].start, 1);
        return result(text, true);
    }

    const std::string entry = "  GL: \t\t\t\t" + std::string(kXScreenSaverCommand) + "\t\t\t\t    \\n";
    bool unterminated = !list.entries.empty() && !list.entries.back().terminated;
    size_t lastLine = text.rfind('\n', list.end == 0 ? 0 : list.end - 1);
    lastLine = (lastLine == std::string::npos || list.end == 0) ? 0 : lastLine + 1;
    if (lastLine < list.header || list.end < lastLine)
        lastLine = list.header;
    bool blankLast = lastLine > list.header;
    for (size_t i = lastLine; blankLast && i < list.end; ++i)
        blankLast = isBlank(text[i]);
    if (blankLast) {
        // The value was carried on to a blank line, as XScreenSaver writes it: the entry goes
        // in as a line of its own just before that blank line.
        text.insert(lastLine, std::string(unterminated ? "\\n\\\n" : "") + entry + "\\\n");
    } else {
        // The value ends on a line with text: that line is carried on to the new entry's line.
        std::string tail = std::string(unterminated ? " \\n\\" : "\\") + "\n" + entry;
        if (list.end == text.size())
            tail += "\n";
        text.insert(list.end, tail);
    }
    return result(text, true);
}

ListChange removeSylvaraFromList(const std::string& fileText)
{
    std::string text = fileText;
    RawList list = readList(text);
    for (size_t k = list.entries.size(); k-- > 0;) {
        const RawEntry& entry = list.entries[k];
        if (!runsSylvara(entry.text))
            continue;
        text.erase(entry.start, entry.end - entry.start);
        // A line left holding only blanks and the carry-on backslash goes too.
        size_t lineStart = text.rfind('\n', entry.start == 0 ? 0 : entry.start - 1);
        lineStart = (lineStart == std::string::npos || entry.start == 0) ? 0 : lineStart + 1;
        size_t lineEnd = text.find('\n', entry.start);
        if (lineEnd == std::string::npos)
            continue;
        size_t i = lineStart;
        while (i < lineEnd && isBlank(text[i]))
            ++i;
        if (i + 1 == lineEnd && text[i] == '\\' && lineStart > list.header) {
            text.erase(lineStart, lineEnd + 1 - lineStart);
        } else if (i == lineEnd && lineStart >= 4 && text.compare(lineStart - 4, 4, "\\n\\\n") == 0) {
            // The last line of the list is left blank: the line before it ends the list again,
            // as it did before the entry was carried on to.
            text.erase(lineStart - 2, lineEnd - (lineStart - 2));
        }
    }
    ListChange change = result(text, text != fileText);
    change.ok = true;
    return change;
}
