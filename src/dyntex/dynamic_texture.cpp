// The registry of dynamic textures: parallel arrays of textures, whole names and reference
// counts, searched linearly for the first exact match. The first acquire of a name parses it,
// sets up the generator's state, allocates the (cleared) pixel buffer and makes the GL texture;
// later acquires only count. The last release deletes the GL texture and frees the pixels and the
// generator state, so a later acquire of the same name starts from scratch. Names are read with a
// character stream: after the first two characters, the generator word runs up to the first
// digit, and each following number is one skipped separator, optional whitespace, an optional
// sign and decimal digits. A name that does not fit, or a texture that would take the live
// textures past kDynamicTexturePixelBudget, gives texture 0 and registers nothing.

#include "dyntex/dynamic_texture.h"

#include "dyntex/generators.h"
#include "resources/limits.h"

#include <cstdint>
#include <locale>
#include <sstream>

namespace {

// The largest pixel buffer a name may ask for, in pixels.
constexpr int64_t kMaxDynamicPixels = int64_t(4096) * 4096;

// One skipped separator, then an int: whitespace skipped, sign allowed. False when there is no
// number or it does not fit in 32 bits.
bool readSeparatedInt(std::istream& in, int32_t& value)
{
    in.get();
    int number = 0;
    if (!(in >> number))
        return false;
    value = number;
    return true;
}

void releasePlasmaColour(void* userData)
{
    delete static_cast<PlasmaColour*>(userData);
}

int findName(const DynamicTextureManager& manager, const std::string& name)
{
    for (size_t i = 0; i < manager.names.size(); ++i)
        if (manager.names[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

DynamicTextureSpec parseDynamicTextureName(const std::string& name)
{
    DynamicTextureSpec spec;
    std::istringstream in(name);
    in.imbue(std::locale::classic()); // no digit grouping, whatever the process locale

    in.get();
    in.get();
    std::string word;
    for (int c = in.peek(); c != std::char_traits<char>::eof() && !(c >= '0' && c <= '9'); c = in.peek())
        word += static_cast<char>(in.get());
    if (word != "Plasma" && word != "Fire")
        return spec;
    spec.plasma = word == "Plasma";

    int width = 0;
    if (!(in >> width) || !readSeparatedInt(in, spec.height))
        return spec;
    spec.width = width;

    if (spec.plasma) {
        int32_t channels[3] = {};
        for (int32_t& channel : channels)
            if (!readSeparatedInt(in, channel))
                return spec;
        spec.red = static_cast<unsigned char>(channels[0] & 0xFF);
        spec.green = static_cast<unsigned char>(channels[1] & 0xFF);
        spec.blue = static_cast<unsigned char>(channels[2] & 0xFF);
    }

    // Fire divides by the width and by half the height.
    if (spec.width < 1 || spec.height < 2)
        return spec;
    if (int64_t(spec.width) * spec.height > kMaxDynamicPixels)
        return spec;
    spec.valid = true;
    return spec;
}

GLuint acquireDynamicTexture(DynamicTextureManager& manager, const std::string& name)
{
    const int found = findName(manager, name);
    if (found >= 0) {
        ++manager.counts[found];
        return manager.textures[found]->glTexture;
    }

    const DynamicTextureSpec spec = parseDynamicTextureName(name);
    if (!spec.valid)
        return 0;
    // Every live texture is computed and uploaded each frame: together they stay within one
    // budget, so no model can make the saver allocate or compute more than that.
    int64_t livePixels = 0;
    for (const DynamicTexture* live : manager.textures)
        livePixels += int64_t(live->width) * live->height;
    if (livePixels + int64_t(spec.width) * spec.height > kDynamicTexturePixelBudget)
        return 0;

    DynamicTexture* texture = nullptr;
    if (spec.plasma) {
        PlasmaColour* colour = new PlasmaColour;
        colour->red = spec.red;
        colour->green = spec.green;
        colour->blue = spec.blue;
        texture = createDynamicTexture(plasmaGenerator, releasePlasmaColour, colour, spec.width, spec.height);
    } else {
        FireState* state = new FireState;
        initFireState(*state, spec.width, spec.height);
        texture = createDynamicTexture(fireGenerator, releaseFireState, state, spec.width, spec.height);
    }

    manager.textures.push_back(texture);
    manager.names.push_back(name);
    manager.counts.push_back(1);
    return texture->glTexture;
}

void releaseDynamicTexture(DynamicTextureManager& manager, const std::string& name)
{
    const int i = findName(manager, name);
    if (i < 0)
        return;
    if (--manager.counts[i] > 0)
        return;

    DynamicTexture* texture = manager.textures[i];
    glDeleteTextures(1, &texture->glTexture);
    destroyDynamicTexture(*texture);
    delete texture;
    manager.textures.erase(manager.textures.begin() + i);
    manager.names.erase(manager.names.begin() + i);
    manager.counts.erase(manager.counts.begin() + i);
}

void updateAll(DynamicTextureManager& manager, uint32_t ticks)
{
    // Ticks go to the generators as signed milliseconds; past 2^31 ms they wrap negative.
    const int32_t signedTicks = static_cast<int32_t>(ticks);
    for (size_t i = 0; i < manager.textures.size(); ++i)
        updateDynamicTexture(*manager.textures[i], signedTicks);
}

DynamicTexture* createDynamicTexture(TextureGenerator generator, UserDataRelease release, void* userData,
                                     int32_t width, int32_t height)
{
    DynamicTexture* texture = new DynamicTexture;
    texture->generator = generator;
    texture->userData = userData;
    texture->releaseUserData = release;
    texture->width = width;
    texture->height = height;
    texture->byteSize = width * height * 4;
    // Cleared, so the first upload shows transparent black rather than stale memory.
    texture->pixels.assign(static_cast<size_t>(texture->byteSize), 0);

    glGenTextures(1, &texture->glTexture);
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels.data());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

void updateDynamicTexture(DynamicTexture& texture, int32_t ticks)
{
    texture.generator(ticks, texture.width, texture.height, texture.pixels.data(), texture.userData);
    glBindTexture(GL_TEXTURE_2D, texture.glTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    texture.pixels.data());
}

void destroyDynamicTexture(DynamicTexture& texture)
{
    // Swapped with an empty vector: clear() alone would keep the memory.
    std::vector<unsigned char>().swap(texture.pixels);
    if (texture.releaseUserData)
        texture.releaseUserData(texture.userData);
    texture.userData = nullptr;
}
