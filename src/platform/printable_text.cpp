// The escaping of every message that echoes bytes from outside: the pack tool's listing, the
// saver's start-up lines, the settings program's complaints.
#include "platform/printable_text.h"

#include <cstdint>
#include <cstdio>

std::string printableText(const std::string& bytes)
{
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            // A backslash is doubled only where it could be read as the start of an escape (before
            // an x or another backslash), so that a Windows path reads as it is written.
            bool startsEscape =
                c == '\\' && i + 1 < bytes.size() && (bytes[i + 1] == 'x' || bytes[i + 1] == '\\');
            out += startsEscape ? "\\\\" : std::string(1, static_cast<char>(c));
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, continuation bytes 10xxxxxx, the
        // shortest form, no surrogate, and not a C1 control (U+0080 to U+009F).
        size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        uint32_t point = length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
        bool wellFormed = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3Fu);
        }
        const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (wellFormed && point >= smallest && point >= 0xA0 && point <= 0x10FFFF &&
            !(point >= 0xD800 && point <= 0xDFFF)) {
            out.append(bytes, i, length);
            i += length;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
        ++i;
    }
    return out;
}
