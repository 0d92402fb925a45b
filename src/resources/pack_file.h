// One pack file: a flat archive of named byte blobs.
// File format (little-endian): int32 count, then count entries of
//   int8 name length L (0..127), L name bytes, uint32 data size S, S data bytes.
// Entries keep file order; lookups take the first entry whose name matches exactly (a stored
// name ends at its first NUL). This side reads untrusted bytes only and needs neither GL nor
// SDL; pack_texture.h turns picture entries into shared, counted GL textures.
// A pack opened from a file is indexed at once (every name and size checked against the file),
// reading the file through a buffer (kPackHeaderBuffer bytes, growing up to kPackReadAhead over
// small entries): the entries that fit in kPackHeaderBuffer whole are held from that reading,
// larger ones are read only when they are asked for, so the two
// backgrounds a run does not show never take memory. A large entry handed out as EntryBytes is
// read once and held while the pack is open; a large picture is read for its decoding only and
// not held, since its texture holds it.
#pragma once

#include "platform/files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PictureDecode; // pack_texture.cpp's: a picture being decoded ahead of its first use

// Borrowed view of one entry: valid while the pack is open. Absent entry: null and 0.
struct EntryBytes {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

struct PackFile {
    std::vector<unsigned int> textures;     // GL texture names (GLuint), kept by pack_texture.cpp; 0: none
    std::vector<int32_t> textureCounts;     // users of each entry's texture
    std::vector<std::string> names;         // up to the first NUL of the stored name
    std::vector<uint64_t> offsets;          // where each entry's bytes start in the image or the file
    std::vector<uint32_t> sizes;            // each entry's byte count
    std::vector<const unsigned char*> held; // each entry's bytes when in memory; null: on file only
    std::vector<unsigned char> bytes;       // a pack parsed from memory: the whole image
    OpenedFile file;                        // a pack opened from a file: held open while the pack is
    std::vector<std::unique_ptr<unsigned char[]>> blocks; // ... and the stretches of it held
    PictureDecode* pendingDecode = nullptr;               // owned; see decodeEntryPictureAhead
    void (*endPendingDecode)(PackFile& pack) = nullptr;   // set with it: waits for it and frees it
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
void destroyPack(PackFile* pack); // frees the bytes, closes the file; deletes no GL texture

// The entry's bytes, valid while the pack is open; counts nothing. An entry of a pack on file
// is read the first time and held; one that can no longer be read (the file has shrunk since
// it was opened) is absent, like an entry that does not exist.
EntryBytes findEntryBytes(PackFile& pack, const std::string& name);
// Entry i's bytes for one use: the held bytes when there are some, else read into scratch and
// not held (valid while scratch is). Absent when it cannot be read.
EntryBytes entryBytesOnce(PackFile& pack, size_t i, std::vector<unsigned char>& scratch);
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
