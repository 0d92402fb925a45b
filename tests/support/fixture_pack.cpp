/*
 * Writes test pack files by encoding the entries with encodePack and writing the bytes to a path;
 * writeFixturePack puts that path inside a temporary folder and returns it.
 */
#include "support/fixture_pack.h"

#include <stdexcept>

void writeFixturePackAt(const std::string& path, const std::vector<PackEntrySource>& entries)
{
    for (const PackEntrySource& entry : entries) {
        // Every name is checked first, so a name over 127 bytes throws before any file is written.
        if (entry.name.size() > 127)
            throw std::invalid_argument("fixture pack entry name longer than 127 bytes");
    }
    writeFileBytes(path, encodePack(entries));
}

std::string writeFixturePack(const TempDir& dir, const std::string& fileName,
                             const std::vector<PackEntrySource>& entries)
{
    std::string path = dir.file(fileName);
    writeFixturePackAt(path, entries);
    return path;
}

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}
