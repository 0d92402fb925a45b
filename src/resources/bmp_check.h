// The one header check for BMP files, shared by the pack textures and the preview picture.
// Decoders take a BMP header on trust (bit count, palette size, picture size), so a BMP reaches
// a decoder only when its header is one that every decoder of this program handles soundly and
// every byte it declares lies inside the file.
#pragma once

#include <cstddef>
#include <cstdint>

// Width and height in pixels (both at least 1) of the BMP in data[0, size) when it is a sound
// picture: "BM"; the 12-byte OS/2 header with 1, 4, 8 or 24 bits, or a 40, 52, 56, 108 or 124-byte
// header with a positive width, a height other than -2^31 (negative: rows stored top-down) and
// either no compression (1, 4, 8, 16, 24 or 32 bits) or bit-field masks (16 or 32 bits); one
// plane; no more palette colours than the bits can index; the palette or masks, and every pixel
// row, inside the file. Run-length coding is refused: SDL 1.2's BMP reader (the preview's) and
// stb_image (the Windows pack decoder) cannot decode it. False, and width and height untouched,
// for anything else.
bool checkBmp(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height);
