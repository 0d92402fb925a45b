/*
 * Checks the dynamic texture manager under a real GL context. Acquiring a name creates one GL
 * texture per whole name and counts references to it; releasing lowers the count and, at zero,
 * deletes the GL texture and removes the entry from manager.textures, names and counts, which stay
 * index-aligned in creation order. Malformed or over-budget names give 0. updateAll refills every
 * live texture from its generator, and a hand-made texture goes through createDynamicTexture,
 * updateDynamicTexture and destroyDynamicTexture. Fire output depends on rand, so those tests seed
 * with srand before comparing.
 */
#include "dyntex/dynamic_texture.h"
#include "dyntex/generators.h"

#include "support/gl_window.h"
#include "support/plasma_reference.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// EXPECT rather than ASSERT on the size, so the caller's byte comparison still runs and reports
// when the size is wrong.
std::vector<unsigned char> textureBytes(GLuint texture, int expectedWidth, int expectedHeight)
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels = readTexture(texture, width, height);
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
    return pixels;
}

} // namespace

TEST(DynamicTexture, SameNameSharesOneTextureUntilTheLastRelease)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    // The second acquire of the identical name makes nothing new, only raising the count to 2;
    // byteSize is four bytes a pixel, 16 * 8 * 4 = 512.
    const GLuint first = acquireDynamicTexture(manager, "a#Fire16,8");
    const GLuint second = acquireDynamicTexture(manager, "a#Fire16,8");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, second);
    ASSERT_EQ(manager.textures.size(), 1u);
    EXPECT_EQ(manager.counts[0], 2);
    EXPECT_EQ(manager.names[0], "a#Fire16,8");
    EXPECT_EQ(manager.textures[0]->width, 16);
    EXPECT_EQ(manager.textures[0]->height, 8);
    EXPECT_EQ(manager.textures[0]->byteSize, 16 * 8 * 4);
    EXPECT_TRUE(glIsTexture(first));

    // The first release drops the count from 2 to 1 and must leave the GL texture alive.
    releaseDynamicTexture(manager, "a#Fire16,8");
    EXPECT_TRUE(glIsTexture(first));
    ASSERT_EQ(manager.counts.size(), 1u);
    EXPECT_EQ(manager.counts[0], 1);

    releaseDynamicTexture(manager, "a#Fire16,8");
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_TRUE(manager.textures.empty());
    EXPECT_TRUE(manager.names.empty());
    EXPECT_TRUE(manager.counts.empty());

    // Releasing again, or releasing a name never acquired, changes nothing.
    releaseDynamicTexture(manager, "a#Fire16,8");
    releaseDynamicTexture(manager, "never");
    EXPECT_TRUE(manager.counts.empty());
}

// The whole name is the key: a different first character is a texture of its own, and removing
// one from the middle keeps the others in creation order.
TEST(DynamicTexture, NamesDifferingInTheFirstCharacterAreSeparate)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    const GLuint a = acquireDynamicTexture(manager, "a#Plasma8,8,1,2,3");
    const GLuint b = acquireDynamicTexture(manager, "b#Plasma8,8,1,2,3");
    // Differs from b only by ';' for ',' and is still made as a third texture, since the whole
    // string is the key.
    const GLuint c = acquireDynamicTexture(manager, "b#Plasma8;8,1,2,3");
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    ASSERT_EQ(manager.textures.size(), 3u);

    // Removing index 1 shifts c down to index 1, and its glTexture moves with its name.
    releaseDynamicTexture(manager, "b#Plasma8,8,1,2,3");
    ASSERT_EQ(manager.names.size(), 2u);
    EXPECT_EQ(manager.names[0], "a#Plasma8,8,1,2,3");
    EXPECT_EQ(manager.names[1], "b#Plasma8;8,1,2,3");
    EXPECT_EQ(manager.textures[1]->glTexture, c);
    EXPECT_TRUE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));

    releaseDynamicTexture(manager, "a#Plasma8,8,1,2,3");
    releaseDynamicTexture(manager, "b#Plasma8;8,1,2,3");
    EXPECT_TRUE(manager.textures.empty());
}

TEST(DynamicTexture, MalformedNameGivesZeroAndRegistersNothing)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    for (const char* name :
         {"a#Smoke8,8", "a#Fire8", "a#Fire8,1", "a#Fire99999999999,2", "a#Fire5000,5000"}) {
        // Each name is refused; releasing a refused name must change nothing. For scale, 5000 x
        // 5000 is 25,000,000 pixels, far past the 1,048,576-pixel budget.
        EXPECT_EQ(acquireDynamicTexture(manager, name), 0u) << name;
        releaseDynamicTexture(manager, name);
    }
    EXPECT_TRUE(manager.textures.empty());
    EXPECT_TRUE(manager.names.empty());
}

TEST(DynamicTexture, LiveTexturesTogetherStayWithinTheBudget)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    // One texture may take the whole budget (1024 x 1024 pixels); the next then has no room
    // until it is released. A name within the grammar but past the budget on its own gets 0.
    EXPECT_EQ(acquireDynamicTexture(manager, "x#Fire4096,4096"), 0u);
    // 2048 x 1024 = 2,097,152 pixels, twice the budget, so this fails even with nothing live.
    EXPECT_EQ(acquireDynamicTexture(manager, "x#Plasma2048,1024,0,0,0"), 0u);
    const GLuint whole = acquireDynamicTexture(manager, "a#Fire1024,1024");
    ASSERT_NE(whole, 0u);
    EXPECT_EQ(acquireDynamicTexture(manager, "a#Fire1024,1024"),
              whole); // the same texture counts nothing new
    // The 1024 x 1024 texture already fills the budget, so even 2 x 2 = 4 pixels do not fit.
    EXPECT_EQ(acquireDynamicTexture(manager, "b#Fire2,2"), 0u);
    EXPECT_EQ(manager.names, (std::vector<std::string>{"a#Fire1024,1024"}));
    releaseDynamicTexture(manager, "a#Fire1024,1024");
    releaseDynamicTexture(manager, "a#Fire1024,1024");
    ASSERT_TRUE(manager.textures.empty());
    // Eight of the names: only what fits is made.
    int made = 0;
    // Each 512 x 512 texture is 262,144 pixels; four of them fill 1,048,576 exactly, so of 'a' to
    // 'h' the last four get 0.
    for (char c = 'a'; c < 'i'; ++c)
        made += acquireDynamicTexture(manager, std::string(1, c) + "#Fire512,512") != 0;
    EXPECT_EQ(made, 4);
    for (char c = 'a'; c < 'i'; ++c)
        releaseDynamicTexture(manager, std::string(1, c) + "#Fire512,512");
    EXPECT_TRUE(manager.textures.empty());
}

TEST(DynamicTexture, StartsClearedAndUpdateAllUploadsTheGeneratorsPixels)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    const GLuint plasma = acquireDynamicTexture(manager, "p#Plasma32,16,10,20,30");
    const GLuint fire = acquireDynamicTexture(manager, "f#Fire8,8");
    // A freshly acquired texture holds only zero bytes until the first update.
    EXPECT_EQ(textureBytes(plasma, 32, 16), std::vector<unsigned char>(32 * 16 * 4, 0));

    updateAll(manager, 4321);
    std::vector<unsigned char> expected(32 * 16 * 4);
    // The reference generator, given the same ticks and colour as the name, gives the bytes the
    // upload must match.
    plasmaReference(4321, 32, 16, expected.data(), PlasmaColour{10, 20, 30});
    EXPECT_TRUE(textureBytes(plasma, 32, 16) == expected);

    // Past 2^31 ms the ticks reach the generators as negative milliseconds.
    updateAll(manager, 0x80000010u);
    // 0x80000010 is 2,147,483,664, which as a 32-bit signed value is INT32_MIN + 16.
    plasmaReference(INT32_MIN + 16, 32, 16, expected.data(), PlasmaColour{10, 20, 30});
    EXPECT_TRUE(textureBytes(plasma, 32, 16) == expected);

    // Once the fire has warmed up, the texture holds exactly the generator's last pixels.
    srand(5);
    for (int i = 0; i < 20; ++i)
        updateAll(manager, 0);
    // Index 1 is the fire texture, because it was acquired second.
    const unsigned char* firePixels = manager.textures[1]->pixels.data();
    const std::vector<unsigned char> fireBytes(firePixels, firePixels + 8 * 8 * 4);
    EXPECT_NE(fireBytes, std::vector<unsigned char>(8 * 8 * 4, 0));
    EXPECT_TRUE(textureBytes(fire, 8, 8) == fireBytes);

    releaseDynamicTexture(manager, "p#Plasma32,16,10,20,30");
    releaseDynamicTexture(manager, "f#Fire8,8");
}

// After the last release the fire's heat is gone: acquiring the name again and stepping with the
// same random numbers repeats the first picture exactly.
TEST(DynamicTexture, AcquireAfterTheLastReleaseStartsCold)
{
    GlTestWindow window;
    DynamicTextureManager manager;
    const char* name = "f#Fire32,32";

    acquireDynamicTexture(manager, name);
    // The same seed is used again at the reacquire, so both first steps see the same random
    // numbers.
    srand(77);
    updateAll(manager, 0);
    const std::vector<unsigned char> firstStep(manager.textures[0]->pixels.data(),
                                               manager.textures[0]->pixels.data() + 32 * 32 * 4);
    for (int i = 0; i < 30; ++i)
        updateAll(manager, 0);
    releaseDynamicTexture(manager, name);

    const GLuint again = acquireDynamicTexture(manager, name);
    // A fire texture's userData is its FireState; all 32 * 35 = 1120 entries of both heat buffers
    // must be zero.
    const FireState& state = *static_cast<const FireState*>(manager.textures[0]->userData);
    for (int i = 0; i < 32 * 35; ++i) {
        ASSERT_EQ(state.currentHeat[i], 0);
        ASSERT_EQ(state.nextHeat[i], 0);
    }
    srand(77);
    updateAll(manager, 0);
    EXPECT_TRUE(textureBytes(again, 32, 32) == firstStep);
    releaseDynamicTexture(manager, name);
}

namespace {

// Counts calls of the release callback so the test can see it runs once.
int releasedUserData = 0;
void countRelease(void* userData)
{
    ++releasedUserData;
    // Frees the int allocated where the texture is created.
    delete static_cast<int*>(userData);
}
// Byte i becomes ticks + i truncated to a byte; with ticks 3 and 4 * 2 * 4 = 32 bytes the values
// run 3 to 34, so no wrap occurs.
void fillWithTicks(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels, void*)
{
    for (int i = 0; i < width * height * 4; ++i)
        pixels[i] = static_cast<unsigned char>(ticks + i);
}

} // namespace

TEST(DynamicTexture, DestroyFreesThePixelsAndReleasesTheUserDataOnce)
{
    GlTestWindow window;
    // Creation leaves the new texture bound to GL_TEXTURE_2D, which the next lines check.
    DynamicTexture* texture = createDynamicTexture(fillWithTicks, countRelease, new int(5), 4, 2);
    EXPECT_TRUE(glIsTexture(texture->glTexture));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->glTexture);

    updateDynamicTexture(*texture, 3);
    const std::vector<unsigned char> pixels = textureBytes(texture->glTexture, 4, 2);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(pixels[i], 3 + i);

    releasedUserData = 0;
    // The test deletes the GL texture itself before destroying, so destroy is checked only for
    // freeing the pixels and the user data.
    glDeleteTextures(1, &texture->glTexture);
    destroyDynamicTexture(*texture);
    EXPECT_EQ(releasedUserData, 1);
    EXPECT_TRUE(texture->pixels.empty());
    // The DynamicTexture object itself is still owned by the caller after destroyDynamicTexture
    // and is freed here.
    delete texture;
}
