/*
 * Checks printableText row by row. Well-formed UTF-8 up to U+10FFFF is shown unchanged, and
 * Windows paths keep their single backslashes. A backslash before x or before another backslash is
 * doubled, so the shown text cannot be mistaken for an escape. Control bytes, DEL, C1 controls,
 * overlong forms, surrogates, sequences cut short and bytes that are not UTF-8 become \x followed
 * by two upper-case hex digits, one per byte.
 */
#include "platform/printable_text.h"

#include <gtest/gtest.h>

// Each row: bytes as they might come from a file, a registry value or a command line, and the
// text a message shows for them.
TEST(PrintableText, ShowsTextAsItIsAndEveryOtherByteEscaped)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"plain text", "C:/Program Files/Sylvara/", "C:/Program Files/Sylvara/"},
        {"a Windows path keeps its backslashes", "C:\\Gone\\", "C:\\Gone\\"},
        {"a backslash before x is doubled", "a\\x41", "a\\\\x41"},
        {"two backslashes: the first doubled", "a\\\\b", "a\\\\\\b"},
        {"a line break", "one\ntwo\r", "one\\x0Atwo\\x0D"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"a terminal's escape sequence", "\x1B]0;owned\x07\x1B[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"delete", "del\x7F", "del\\x7F"},
        {"Cyrillic in UTF-8", "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82", "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82"},
        {"a four-byte character", "\xF0\x9F\x8D\x82", "\xF0\x9F\x8D\x82"},
        {"a byte that is not UTF-8", "\xFF", "\\xFF"},
        {"a C1 control in UTF-8",
         "\xC2\x9B"
         "31m",
         "\\xC2\\x9B"
         "31m"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"a sequence cut short at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printableText(c.bytes), c.shown);
    }
}
