// A bounded reader over untrusted bytes. Every read checks what is left first and fails
// instead of overrunning; once a read fails the cursor stays failed, so a parser can read a
// whole record and test `failed` once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteCursor {
    const unsigned char* data = nullptr;
    size_t size = 0; // bytes in data
    size_t pos = 0;  // next byte to read
    bool failed = false;
};

inline ByteCursor makeCursor(const unsigned char* data, size_t size)
{
    ByteCursor cursor;
    cursor.data = data;
    cursor.size = size;
    return cursor;
}

inline size_t bytesLeft(const ByteCursor& c)
{
    return c.failed ? 0 : c.size - c.pos;
}

inline bool skip(ByteCursor& c, size_t count)
{
    if (c.failed || count > c.size - c.pos) {
        c.failed = true;
        return false;
    }
    c.pos += count;
    return true;
}

inline bool readBytes(ByteCursor& c, void* out, size_t count)
{
    if (c.failed || count > c.size - c.pos) {
        c.failed = true;
        return false;
    }
    if (count)
        std::memcpy(out, c.data + c.pos, count);
    c.pos += count;
    return true;
}

// Little-endian integers at p; the caller has checked that the bytes are there.
inline uint16_t littleU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t littleU24(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline uint32_t littleU32(const unsigned char* p)
{
    return littleU24(p) | uint32_t(p[3]) << 24;
}
// A big-endian 32-bit integer at p (PNG's byte order); the caller has checked the bytes.
inline uint32_t bigU32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline bool readU8(ByteCursor& c, uint8_t& out)
{
    return readBytes(c, &out, 1);
}

inline bool readU32(ByteCursor& c, uint32_t& out)
{
    unsigned char b[4];
    if (!readBytes(c, b, 4))
        return false;
    out = littleU32(b);
    return true;
}

inline bool readI32(ByteCursor& c, int32_t& out)
{
    uint32_t u;
    if (!readU32(c, u))
        return false;
    out = static_cast<int32_t>(u);
    return true;
}

// Little-endian IEEE 754 (the only byte order this system runs on).
inline bool readF32(ByteCursor& c, float& out)
{
    return readBytes(c, &out, 4);
}
inline bool readF64(ByteCursor& c, double& out)
{
    return readBytes(c, &out, 8);
}
