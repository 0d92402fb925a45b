#include "shell/background_cache.h"

#include "scene/scene_node.h"
#include "scene/scene_state.h"
#include "shell/app_state.h"

#include <cstring>

namespace {

int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

bool driverTakesAnySize()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (version && version[0] >= '2' && version[0] <= '9' && version[1] == '.') ||
           (extensions && std::strstr(extensions, "GL_ARB_texture_non_power_of_two"));
}

// The texture for a view of width x height: made, or grown, as needed. False when the driver
// cannot hold it.
bool prepareTexture(BackgroundCache& cache, int width, int height)
{
    if (!cache.texture)
        glGenTextures(1, &cache.texture);
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    if (cache.textureWidth >= width && cache.textureHeight >= height)
        return true;
    const bool anySize = driverTakesAnySize();
    const int textureWidth = anySize ? width : nextPowerOfTwo(width);
    const int textureHeight = anySize ? height : nextPowerOfTwo(height);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (textureWidth > largest || textureHeight > largest)
        return false;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    cache.textureWidth = textureWidth;
    cache.textureHeight = textureHeight;
    return true;
}

void copyView(BackgroundCache& cache, int width, int height)
{
    if (!prepareTexture(cache, width, height))
        return;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    cache.width = width;
    cache.height = height;
}

// The copy over the whole view, texel (x, y) on pixel (x, y): each pixel's centre samples its
// own texel's centre, and GL_REPLACE hands the texel on unchanged.
void drawCopy(const BackgroundCache& cache)
{
    const GLfloat s = static_cast<GLfloat>(cache.width) / static_cast<GLfloat>(cache.textureWidth);
    const GLfloat t = static_cast<GLfloat>(cache.height) / static_cast<GLfloat>(cache.textureHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, cache.width, 0.0, cache.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, cache.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(0, 0);
    glTexCoord2f(s, 0.0f);
    glVertex2i(cache.width, 0);
    glTexCoord2f(s, t);
    glVertex2i(cache.width, cache.height);
    glTexCoord2f(0.0f, t);
    glVertex2i(0, cache.height);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void backgroundCacheHook(int stage, int)
{
    SceneNode* node = sceneState.currentNode;
    if (!node || !appState.display || (stage != kBeforeOwnMeshes && stage != kAfterOwnMeshes))
        return;
    BackgroundCache& cache = appState.backgroundCache;
    const int width = appState.display->width;
    const int height = appState.display->height;
    const bool usable = appState.backgroundCoversView && width > 0 && height > 0;
    if (stage == kBeforeOwnMeshes) {
        node->meshesReplaced = usable && cache.width == width && cache.height == height;
        if (node->meshesReplaced)
            drawCopy(cache);
        return;
    }
    if (node->meshesReplaced || !usable)
        return;
    // The first frame of a view is only drawn: a copy then would lengthen the wait for the
    // first picture.
    if (cache.drawnWidth == width && cache.drawnHeight == height)
        copyView(cache, width, height);
    cache.drawnWidth = width;
    cache.drawnHeight = height;
}

void releaseBackgroundCache(BackgroundCache& cache)
{
    if (cache.texture)
        glDeleteTextures(1, &cache.texture);
    cache = BackgroundCache();
}
