// One pack file held whole in memory: a flat archive of named byte blobs.
// File format (little-endian): int32 count, then count entries of
//   int8 name length L (0..127), L name bytes, uint32 data size S, S data bytes.
// Entries keep file order; lookups take the first entry whose name matches exactly (a stored
// name ends at its first NUL). This side reads untrusted bytes only and needs neither GL nor
// SDL; pack_texture.h turns picture entries into shared, counted GL textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Borrowed view of one entry: valid while the pack is open. Absent entry: null and 0.
struct EntryBytes {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

struct PackFile {
    std::vector<unsigned int> textures; // GL texture names (GLuint), kept by pack_texture.cpp; 0: none
    std::vector<int32_t> textureCounts; // users of each entry's texture
    std::vector<EntryBytes> data;       // views into bytes
    std::vector<std::string> names;     // up to the first NUL of the stored name
    std::vector<unsigned char> bytes;   // owned: the whole file; data points into it
};

// Parses a pack image. On a short or damaged image (a count or size larger than the bytes
// left, a name length byte of 128 or more) returns null and says what is wrong in problem.
// Never reads or allocates beyond what the image holds. Takes ownership of the bytes.
PackFile* parsePack(std::vector<unsigned char> bytes, std::string* problem);
// Reads and parses the file at path; null with a reason when unreadable or damaged. Only a
// regular file of at most kLargestPackFile bytes is read; anything else counts as damaged.
PackFile* loadPack(const std::string& path, std::string* problem);
// The saver's reader: ends the process with status 1 when the file is unreadable or damaged,
// naming the file and the fault in one line on standard error.
PackFile* readPack(const std::string& path);
void destroyPack(PackFile* pack); // frees the bytes; deletes no GL texture

EntryBytes findEntryBytes(const PackFile& pack, const std::string& name); // counts nothing
// The index of the first entry with the name; -1 when there is none.
int findEntry(const PackFile& pack, const std::string& name);

// The writer shared by the pack tool and the content generator.
struct PackEntrySource {
    std::string name; // at most 127 bytes
    std::vector<unsigned char> bytes;
};
std::vector<unsigned char> encodePack(const std::vector<PackEntrySource>& entries);
bool writePackFile(const std::string& path, const std::vector<PackEntrySource>& entries,
                   std::string* problem);
