// The check a PNG passes before it is decoded ahead of its first use, on a thread of its own
// while the display opens. Standard error cannot be pointed away from one thread alone, and
// libpng reports every fault it finds there, so only a picture in which libpng has nothing to
// report at the chunk level is decoded ahead: anything else waits and is decoded as every other
// picture is, with standard error silenced.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether data[0, size) is a plain PNG: the signature; IHDR first (13 bytes: width and height
// of at least 1, 8 bits, colour type 2 (RGB) or 6 (RGBA), compression, filter and interlace 0);
// then one or more IDAT chunks in a row; then an empty IEND that ends the bytes; every chunk's
// CRC right. Width and height are set (pixels) when it is; untouched otherwise.
bool checkPlainPng(const unsigned char* data, size_t size, uint32_t& width, uint32_t& height);
