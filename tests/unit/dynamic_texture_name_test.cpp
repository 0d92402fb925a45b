#include "dyntex/dynamic_texture.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    bool plasma;
    int width, height;
    int red, green, blue;
};

constexpr bool kFire = false;
constexpr bool kPlasma = true;

} // namespace

TEST(DynamicTextureName, ReadsWellFormedNames)
{
    const NameCase cases[] = {
        // The plain forms.
        {"x#Fire64,64", kFire, 64, 64, 0, 0, 0},
        {"x#Plasma64,32,10,20,30", kPlasma, 64, 32, 10, 20, 30},
        {"A#Plasma64,32,10,20,30", kPlasma, 64, 32, 10, 20, 30},
        // The second character is skipped unread.
        {"xyFire8,8", kFire, 8, 8, 0, 0, 0},
        // Any single separator; whitespace after it; signs; leading zeros.
        {"x#Plasma16x8;1|2/3", kPlasma, 16, 8, 1, 2, 3},
        {"x#Fire16 8", kFire, 16, 8, 0, 0, 0},
        {"x#Fire16,  \t\n8", kFire, 16, 8, 0, 0, 0},
        {"x#Plasma16, +8, +1,\t2, 3", kPlasma, 16, 8, 1, 2, 3},
        {"x#Fire016,008", kFire, 16, 8, 0, 0, 0},
        // Colours keep their low 8 bits.
        {"x#Plasma4,4,256,300,-1", kPlasma, 4, 4, 0, 44, 255},
        {"x#Plasma4,4,-256,511,1000000", kPlasma, 4, 4, 0, 255, 64},
        // Text after the last number the generator needs is ignored.
        {"x#Fire64,64,1,2,3 and more", kFire, 64, 64, 0, 0, 0},
        {"x#Plasma8,8,1,2,3,4junk", kPlasma, 8, 8, 1, 2, 3},
        {"x#Fire64,64.5", kFire, 64, 64, 0, 0, 0},
        // Smallest sizes and the largest buffer.
        {"x#Fire1,2", kFire, 1, 2, 0, 0, 0},
        {"x#Plasma4096,4096,0,0,0", kPlasma, 4096, 4096, 0, 0, 0},
        {"x#Fire1,16777216", kFire, 1, 16777216, 0, 0, 0},
    };
    for (const NameCase& c : cases) {
        const DynamicTextureSpec spec = parseDynamicTextureName(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(spec.valid);
        EXPECT_EQ(spec.plasma, c.plasma);
        EXPECT_EQ(spec.width, c.width);
        EXPECT_EQ(spec.height, c.height);
        EXPECT_EQ(spec.red, c.red);
        EXPECT_EQ(spec.green, c.green);
        EXPECT_EQ(spec.blue, c.blue);
    }
}

TEST(DynamicTextureName, MalformedNamesAreRejected)
{
    const char* const names[] = {
        "",
        "x",
        "x#",
        "x#Fire",
        "x#Plasma",
        // The word runs to the first digit, so anything before the width joins it.
        "x#Smoke64,64",
        "x#fire64,64",
        "x#FIRE64,64",
        "x# Fire64,64",
        "x#Fire 64,64",
        "x#Fire+64,64",
        "x#Fire-64,64",
        "x#Plasma 8,8,1,2,3",
        "x#Fire,64,64",
        // Missing numbers.
        "x#Fire64",
        "x#Fire64,",
        "x#Fire64,,64",
        "x#Fire64, ",
        "x#Fire64,+",
        "x#Fire64,- 8",
        "x#Plasma8,8",
        "x#Plasma8,8,1,2",
        "x#Plasma8,8,1,2,",
        "x#Plasma8,8,1,,3",
        // Sizes that cannot be served.
        "x#Fire0,64",
        "x#Fire64,1",
        "x#Fire64,0",
        "x#Fire64,-64",
        "x#Plasma0,0,1,2,3",
        "x#Fire4097,4096",
        "x#Fire1,16777217",
        "x#Plasma65536,65536,0,0,0",
        // Numbers beyond 32 bits.
        "x#Fire99999999999,2",
        "x#Fire2,4294967298",
        "x#Plasma8,8,99999999999,0,0",
        "x#Plasma8,8,0,0,-99999999999",
    };
    for (const char* name : names)
        EXPECT_FALSE(parseDynamicTextureName(name).valid) << '"' << name << '"';
}
