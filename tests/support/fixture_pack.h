// Fixture packs: writes a pack of (name, bytes) entries, in the given order, through the
// system's own pack writer.
#pragma once

#include "resources/pack_file.h"
#include "support/test_support.h"

#include <string>
#include <vector>

// Writes the pack as dir/fileName and returns its path. Names longer than 127 bytes are a
// test mistake and throw.
std::string writeFixturePack(const TempDir& dir, const std::string& fileName,
                             const std::vector<PackEntrySource>& entries);
// Writes the pack at an exact path.
void writeFixturePackAt(const std::string& path, const std::vector<PackEntrySource>& entries);
// The bytes of a string, for entries written as text.
std::vector<unsigned char> bytesOf(const std::string& text);
