// The writing side of byte_cursor.h: little-endian values appended to a growing byte vector
// (putU16 ... putF64), or stored over bytes already there (storeU16, storeU32). Every file
// format this program writes (packs, models, settings, BMP pictures) goes through these, so
// the byte order is decided in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline void putBytes(std::vector<unsigned char>& out, const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

inline void putU8(std::vector<unsigned char>& out, uint8_t value)
{
    out.push_back(value);
}

inline void putU16(std::vector<unsigned char>& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void putU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void putI32(std::vector<unsigned char>& out, int32_t value)
{
    putU32(out, static_cast<uint32_t>(value));
}

// Little-endian IEEE 754, as readF32 and readF64 take them back.
inline void putF32(std::vector<unsigned char>& out, float value)
{
    putBytes(out, &value, sizeof value);
}
inline void putF64(std::vector<unsigned char>& out, double value)
{
    putBytes(out, &value, sizeof value);
}

// Overwrites the 2 or 4 bytes at p with value, little-endian; the caller owns the bytes.
inline void storeU16(unsigned char* p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}
inline void storeU32(unsigned char* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}
