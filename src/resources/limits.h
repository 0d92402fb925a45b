// What a pack can make the saver allocate. Packs and pictures are untrusted bytes, so every
// amount that a few hostile bytes could ask for has a ceiling here, checked before anything is
// allocated. The real packs stay well inside them: the largest pack (main.pak) is under 10 MB, the largest
// picture a 2048 x 1024 background, the only dynamic texture a small "Fire".
#pragma once

#include <cstddef>
#include <cstdint>

// A pack file larger than this is refused like a damaged one, before it is read (bytes).
constexpr size_t kLargestPackFile = size_t(64) << 20;

// A pack that says it holds more entries than this is refused as damaged before anything is
// reserved for its index. The installed packs hold at most about a hundred.
constexpr int32_t kLargestPackEntryCount = 65536;
// What the index of an open pack may cost, in bytes per entry (its name, offset, size, place in
// memory and texture), besides the bytes of each name longer than a string holds in place (15).
// At the entry limit: 4 MiB, plus 8.4 MiB at most for long names.
constexpr size_t kPackIndexBytesPerEntry = 64;
// Opening a pack reads it through a buffer of this many bytes at first (at most what is left of
// the file). An entry that fits in this many bytes with its header is held in memory from that
// reading; larger entries (the backgrounds) are read when they are asked for. While the entries
// read fill the buffer, the next buffer is twice as large, up to kPackReadAhead, so that a pack
// of many small entries is read in a few large reads; a buffer that is not filled by held
// entries brings the next one back to this size. So what an open pack holds is at most its
// index, the file's size and an eighth more, and one buffer.
constexpr size_t kPackHeaderBuffer = size_t(1) << 20;
constexpr size_t kPackReadAhead = size_t(16) << 20;

// A picture is decoded only when its header asks for at most this many pixels (4 bytes each once
// converted to RGBA: 16 MiB), and only when it is a PNG or a BMP, the formats the packs use.
constexpr int64_t kLargestPicturePixels = int64_t(2048) * 2048;

// All live dynamic textures together hold at most this many pixels; a texture that would take
// the total past it is not made (texture 0).
constexpr int64_t kDynamicTexturePixelBudget = int64_t(1024) * 1024;
