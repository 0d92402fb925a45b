// Textures whose pixels a generator computes in memory, registered by their whole name.
// Name grammar: any character, '#', the generator word ("Plasma" or "Fire", up to the first
// digit), the width, one separator and the height; "Plasma" adds three more separated numbers,
// the base red, green and blue (each taken modulo 256). Text after that is ignored.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <string>
#include <vector>

// Fills every pixel of width x height RGBA bytes (row 0 first); ticks in milliseconds.
using TextureGenerator = void (*)(int32_t ticks, int32_t width, int32_t height, unsigned char* pixels,
                                  void* userData);
using UserDataRelease = void (*)(void* userData);

struct DynamicTexture {
    TextureGenerator generator = nullptr;
    void* userData = nullptr; // owned: a PlasmaColour or a FireState
    UserDataRelease releaseUserData = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    GLuint glTexture = 0;
    std::vector<unsigned char> pixels; // width * height * 4 bytes; empty once destroyed
    int32_t byteSize = 0;
};

struct DynamicTextureManager {
    std::vector<DynamicTexture*> textures; // owned, in order of creation
    std::vector<std::string> names;
    std::vector<int32_t> counts;
};

// A parsed dynamic texture name. valid is false for names outside the grammar.
struct DynamicTextureSpec {
    bool valid = false;
    bool plasma = false; // else "Fire"
    int32_t width = 0;
    int32_t height = 0;
    unsigned char red = 0, green = 0, blue = 0;
};
// Parses a name; outside the grammar (another word, no digit, a missing number, width < 1,
// height < 2, more than 4096 x 4096 pixels) gives valid = false.
DynamicTextureSpec parseDynamicTextureName(const std::string& name);

// The texture for a dynamic name, created on first demand; adds one reference.
// 0, and nothing registered, for a name outside the grammar or a new texture that would take
// the pixels of all live dynamic textures past kDynamicTexturePixelBudget (resources/limits.h).
GLuint acquireDynamicTexture(DynamicTextureManager& manager, const std::string& name);
// Drops one reference; destroys the texture at zero. An unregistered name changes nothing.
void releaseDynamicTexture(DynamicTextureManager& manager, const std::string& name);
// Runs every registered generator with ticks and uploads the pixels, in creation order.
void updateAll(DynamicTextureManager& manager, uint32_t ticks);

DynamicTexture* createDynamicTexture(TextureGenerator generator, UserDataRelease release, void* userData,
                                     int32_t width, int32_t height);
void updateDynamicTexture(DynamicTexture& texture, int32_t ticks);
void destroyDynamicTexture(DynamicTexture& texture); // frees the pixels, releases the user data
