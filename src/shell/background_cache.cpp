/*
 * Keeps a copy of the drawn background in textures, so later frames paste the copy instead of
 * drawing the background's meshes. backgroundCacheHook runs around a node's own meshes. Before
 * them, when the copy matches the view size, it draws the copy and sets meshesReplaced so drawNode
 * skips the meshes. After them, once the view has been drawn at the same size for a second frame,
 * it copies the frame buffer into both textures. drawOverlaid chooses which of the two is shown.
 */
#include "shell/background_cache.h"

#include "scene/scene_node.h"
#include "scene/scene_state.h"
#include "shell/app_state.h"

#include <cstring>

namespace {

// Rounds up, capped at 2^30: 600 gives 1024, and any value up to 1 gives 1.
int nextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

// Either a single-digit GL version of 2 or more, or the extension, allows texture sizes that are
// not powers of two.
bool driverTakesAnySize()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return (version && version[0] >= '2' && version[0] <= '9' && version[1] == '.') ||
           (extensions && std::strstr(extensions, "GL_ARB_texture_non_power_of_two"));
}

// Null data reserves storage only. Nearest filtering and clamping keep each texel from mixing with
// its neighbours when it lands on a pixel.
void allocate(GLuint texture, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

// The textures for a view of width x height: made, or grown, as needed. False when the driver
// cannot hold them.
bool prepareTextures(BackgroundCache& cache, int width, int height)
{
    if (!cache.texture)
        glGenTextures(1, &cache.texture);
    if (!cache.overlaid)
        glGenTextures(1, &cache.overlaid);
    // Textures only grow, so a smaller view keeps using the larger ones.
    if (cache.textureWidth >= width && cache.textureHeight >= height)
        return true;
    const bool anySize = driverTakesAnySize();
    const int textureWidth = anySize ? width : nextPowerOfTwo(width);
    const int textureHeight = anySize ? height : nextPowerOfTwo(height);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // When the textures are too large, copyView copies nothing and cache.width stays as it was, so
    // the hook goes on drawing the meshes.
    if (textureWidth > largest || textureHeight > largest)
        return false;
    allocate(cache.texture, textureWidth, textureHeight);
    allocate(cache.overlaid, textureWidth, textureHeight);
    cache.textureWidth = textureWidth;
    cache.textureHeight = textureHeight;
    return true;
}

void copyView(BackgroundCache& cache, int width, int height)
{
    if (!prepareTextures(cache, width, height))
        return;
    for (GLuint texture : {cache.texture, cache.overlaid}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Copies the lower-left width x height pixels of the read buffer into the texels starting
        // at (0, 0).
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }
    cache.width = width;
    cache.height = height;
    ++cache.copies;
}

} // namespace

// The copy over the region (the whole view when empty), texel (x, y) on pixel (x, y): each
// pixel's centre samples its own texel's centre, and GL_REPLACE hands the texel on unchanged.
void drawBackgroundCopy(const BackgroundCache& cache, GLuint texture, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        x = 0;
        y = 0;
        width = cache.width;
        height = cache.height;
    }
    // Coordinates are fractions of the texture's size: an 800-pixel view in a 1024-texel texture
    // gives s1 = 0.78125.
    const GLfloat s0 = static_cast<GLfloat>(x) / static_cast<GLfloat>(cache.textureWidth);
    const GLfloat t0 = static_cast<GLfloat>(y) / static_cast<GLfloat>(cache.textureHeight);
    const GLfloat s1 = static_cast<GLfloat>(x + width) / static_cast<GLfloat>(cache.textureWidth);
    const GLfloat t1 = static_cast<GLfloat>(y + height) / static_cast<GLfloat>(cache.textureHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit equals one pixel, so integer vertices fall on pixel edges.
    glOrtho(0.0, cache.width, 0.0, cache.height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2i(x, y);
    glTexCoord2f(s1, t0);
    glVertex2i(x + width, y);
    glTexCoord2f(s1, t1);
    glVertex2i(x + width, y + height);
    glTexCoord2f(s0, t1);
    glVertex2i(x, y + height);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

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
        // The copy is used only at the exact size it was taken at, so after a resize the meshes
        // are drawn until the view is copied again.
        node->meshesReplaced = usable && cache.width == width && cache.height == height;
        if (node->meshesReplaced)
            drawBackgroundCopy(cache, cache.drawOverlaid ? cache.overlaid : cache.texture, 0, 0, 0, 0);
        return;
    }
    // When the copy was pasted, the frame shows nothing new to copy.
    if (node->meshesReplaced || !usable)
        return;
    // The first frame of a view is only drawn: a copy then would lengthen the wait for the
    // first picture.
    if (cache.drawnWidth == width && cache.drawnHeight == height)
        copyView(cache, width, height);
    // After a resize to 800x600, the first frame draws the meshes, the second draws them and
    // copies, and the third pastes the copy.
    cache.drawnWidth = width;
    cache.drawnHeight = height;
}

void releaseBackgroundCache(BackgroundCache& cache)
{
    if (cache.texture)
        glDeleteTextures(1, &cache.texture);
    if (cache.overlaid)
        glDeleteTextures(1, &cache.overlaid);
    // Zeroed ids and sizes make the next prepareTextures generate and allocate new textures.
    cache = BackgroundCache();
}
