// One pack file held whole in memory: a flat archive of named byte blobs.
// File format (little-endian): int32 count, then count entries of
//   int8 name length L (0..127), L name bytes, uint32 data size S, S data bytes.
// Entries keep file order; lookups take the first entry whose name matches exactly (a stored
// name ends at its first NUL). Picture entries become shared, counted GL textures on demand.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <string>
#include <vector>

// Borrowed view of one entry: valid while the pack is open. Absent entry: null and 0.
struct EntryBytes {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

struct PackFile {
    std::vector<GLuint> textures;       // 0: no texture made for the entry at present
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
// The saver's reader: ends the process with status 1, silently, when the file is unreadable
// or damaged.
PackFile* readPack(const std::string& path);
void destroyPack(PackFile* pack); // frees the bytes; deletes no GL texture

EntryBytes findEntryBytes(const PackFile& pack, const std::string& name); // counts nothing
// The entry's texture, decoded and uploaded on first demand (any picture SDL_image reads,
// converted to RGBA); adds one reference, also when decoding fails (then 0). 0 and no count
// when no entry has the name.
GLuint acquireEntryTexture(PackFile& pack, const std::string& name);
// Drops one reference from every entry holding texture; deletes it where the count reaches 0.
// Texture 0 (what a missing or undecodable picture gave) gives back one reference of the first
// entry without a texture that has one; counts never go below 0 and nothing is deleted.
void releaseEntryTexture(PackFile& pack, GLuint texture);

// The writer shared by the pack tool and the content generator.
struct PackEntrySource {
    std::string name; // at most 127 bytes
    std::vector<unsigned char> bytes;
};
std::vector<unsigned char> encodePack(const std::vector<PackEntrySource>& entries);
bool writePackFile(const std::string& path, const std::vector<PackEntrySource>& entries,
                   std::string* problem);
