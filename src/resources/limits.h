// What a pack can make the saver allocate. Packs and pictures are untrusted bytes, so every
// amount that a few hostile bytes could ask for has a ceiling here, checked before anything is
// allocated. The real packs stay well inside them: the largest pack (main.pak) is under 10 MB, the largest
// picture a 2048 x 1024 background, the only dynamic texture a small "Fire".
#pragma once

#include <cstddef>
#include <cstdint>

// A pack file larger than this is refused like a damaged one, before it is read (bytes).
constexpr size_t kLargestPackFile = size_t(64) << 20;

// A picture is decoded only when its header asks for at most this many pixels (4 bytes each once
// converted to RGBA: 16 MiB), and only when it is a PNG or a BMP, the formats the packs use.
constexpr int64_t kLargestPicturePixels = int64_t(2048) * 2048;

// All live dynamic textures together hold at most this many pixels; a texture that would take
// the total past it is not made (texture 0).
constexpr int64_t kDynamicTexturePixelBudget = int64_t(1024) * 1024;
