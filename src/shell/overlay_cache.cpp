// How the overlay's pictures are kept; the why is in overlay_cache.h. A frame first draws the
// overlay tree with every part queued, then walks each overlay's subtree in drawing order to
// find which queued parts are its own (a part drawn this frame is matched, one of a killed node
// is skipped), compares them with what its picture was taken from, and pictures it again when
// they differ. A picture covers the window pixels of its static parts' vertices, a little
// widened for the samples at their edges; the texture is a power of two at least that large,
// drawn texel for pixel (GL_NEAREST, unscaled), so nothing is filtered.
#include "shell/overlay_cache.h"

#include "scene/mesh_part.h"
#include "scene/scene_node.h"
#include "scene/scene_state.h"
#include "shell/app_state.h"
#include "shell/background_cache.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kEdgeSlack = 2; // pixels around a part's vertices that its edges may touch

bool isLive(const MeshPart& part)
{
    return part.dynamicTexture && part.texture != 0;
}

OverlayPartKey keyOf(const MeshPart& part)
{
    OverlayPartKey key;
    key.material = part.material;
    key.vertices = part.vertices;
    key.normals = part.normals;
    key.texCoords = part.texCoords;
    key.texture = part.texture;
    key.triangleCount = part.triangleCount;
    key.state =
        (part.savedDepthTest ? 1u : 0u) | (part.savedNormalize ? 2u : 0u) | (part.savedLighting ? 4u : 0u);
    for (int i = 0; i < kLightCount; ++i)
        key.state |= part.savedLights[i] ? 8u << i : 0u;
    std::memcpy(key.modelview, part.savedModelview, sizeof key.modelview);
    return key;
}

bool sameKey(const OverlayPartKey& a, const OverlayPartKey& b)
{
    return a.material == b.material && a.vertices == b.vertices && a.normals == b.normals &&
           a.texCoords == b.texCoords && a.texture == b.texture && a.triangleCount == b.triangleCount &&
           a.state == b.state && std::memcmp(a.modelview, b.modelview, sizeof a.modelview) == 0;
}

// Moves i past the parts of node's subtree that were queued, in the order drawNode queues them:
// a node's own parts, then its children's.
void matchSubtree(const SceneNode& node, const std::vector<MeshPart*>& parts, size_t& i)
{
    size_t owned = std::min(node.meshParts.size(), static_cast<size_t>(std::max(node.meshCount, 0)));
    for (size_t p = 0; p < owned; ++p)
        if (i < parts.size() && parts[i] == node.meshParts[p])
            ++i;
    for (const SceneNode* child : node.children)
        matchSubtree(*child, parts, i);
}

bool isChildOf(const SceneNode& root, const SceneNode* node)
{
    return std::find(root.children.begin(), root.children.end(), node) != root.children.end();
}

// The index of the picture kept for an overlay node: its own, else one that no overlay uses any
// more, else a new one.
int pictureFor(OverlayCache& cache, const SceneNode& root, const SceneNode* node)
{
    for (size_t i = 0; i < cache.pictures.size(); ++i)
        if (cache.pictures[i].node == node)
            return static_cast<int>(i);
    for (size_t i = 0; i < cache.pictures.size(); ++i) {
        OverlayPicture& picture = cache.pictures[i];
        if (!picture.used && !isChildOf(root, picture.node)) {
            picture.node = node;
            picture.pictured = false;
            picture.keys.clear();
            cache.previous[i].keys.clear();
            return static_cast<int>(i);
        }
    }
    cache.pictures.emplace_back();
    cache.pictures.back().node = node;
    cache.previous.emplace_back();
    return static_cast<int>(cache.pictures.size() - 1);
}

// Exchanges what two pictures of one overlay show, with their textures.
void swapContent(OverlayPicture& a, OverlayPicture& b)
{
    std::swap(a.pictured, b.pictured);
    std::swap(a.overPictured, b.overPictured);
    std::swap(a.keys, b.keys);
    std::swap(a.liveBegin, b.liveBegin);
    std::swap(a.liveEnd, b.liveEnd);
    std::swap(a.rect, b.rect);
    std::swap(a.liveRect, b.liveRect);
    std::swap(a.texture, b.texture);
    std::swap(a.overTexture, b.overTexture);
    std::swap(a.textureSize, b.textureSize);
    std::swap(a.overTextureSize, b.overTextureSize);
    std::swap(a.version, b.version);
}

// Widens low..high (window pixels) to the part's vertices drawn with modelview m and projection
// p; everywhere when one lies at or behind the eye (it may then reach anywhere).
void extendBoundsTo(const double xyz[3], const double* m, const double* p, const GLint* viewport,
                    double low[2], double high[2], bool& everywhere)
{
    double eye[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = m[r] * xyz[0] + m[4 + r] * xyz[1] + m[8 + r] * xyz[2] + m[12 + r];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
    if (!(clip[3] > 1e-9)) {
        everywhere = true;
        return;
    }
    for (int a = 0; a < 2; ++a) {
        double window = viewport[a] + (clip[a] / clip[3] + 1.0) * 0.5 * viewport[2 + a];
        low[a] = std::min(low[a], window);
        high[a] = std::max(high[a], window);
    }
}

void extendBounds(const MeshPart& part, const double* m, const double* p, const GLint* viewport,
                  double low[2], double high[2], bool& everywhere)
{
    for (int32_t v = 0; part.vertices && v < part.triangleCount * 3 && !everywhere; ++v) {
        double xyz[3];
        std::memcpy(xyz, part.vertices + v * sizeof xyz, sizeof xyz);
        extendBoundsTo(xyz, m, p, viewport, low, high, everywhere);
    }
}

// The pixels of low..high, widened for the samples at the edges, inside the viewport.
OverlayRect pixelsOf(const GLint* viewport, const double low[2], const double high[2], bool everywhere)
{
    OverlayRect rect;
    if (everywhere)
        return OverlayRect{viewport[0], viewport[1], viewport[2], viewport[3]};
    if (low[0] > high[0])
        return rect;
    int edges[2][2];
    for (int a = 0; a < 2; ++a) {
        double from = std::max(low[a] - kEdgeSlack, static_cast<double>(viewport[a]));
        double to = std::min(high[a] + kEdgeSlack, static_cast<double>(viewport[a] + viewport[2 + a]));
        if (!(from < to))
            return rect;
        edges[a][0] = static_cast<int>(from);
        edges[a][1] = std::min(static_cast<int>(to) + 1, viewport[a] + viewport[2 + a]);
    }
    rect.x = edges[0][0];
    rect.y = edges[1][0];
    rect.width = edges[0][1] - edges[0][0];
    rect.height = edges[1][1] - edges[1][0];
    return rect;
}

// The window pixels that the queued parts' triangles may touch, inside the viewport.
OverlayRect boundsOf(const OverlayCache& cache, size_t begin, size_t end)
{
    double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
    bool everywhere = false;
    for (size_t k = begin; k < end && !everywhere; ++k) {
        const MeshPart& part = *cache.parts[k];
        extendBounds(part, part.savedModelview, cache.projection, cache.viewport, low, high, everywhere);
    }
    return pixelsOf(cache.viewport, low, high, everywhere);
}

OverlayRect intersect(const OverlayRect& a, const OverlayRect& b)
{
    int left = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    int right = std::min(a.x + a.width, b.x + b.width), top = std::min(a.y + a.height, b.y + b.height);
    OverlayRect rect;
    if (left < right && bottom < top)
        rect = OverlayRect{left, bottom, right - left, top - bottom};
    return rect;
}

bool isEmpty(const OverlayRect& rect)
{
    return rect.width <= 0 || rect.height <= 0;
}

int powerOfTwoAtLeast(int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

// Two spans of parts, [a0, a1) then [b0, b1), over black and over white inside rect.
void drawOverBoth(OverlayCache& cache, size_t a0, size_t a1, size_t b0, size_t b1, const OverlayRect& rect)
{
    glScissor(rect.x, rect.y, rect.width, rect.height);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<unsigned char>& pixels = pass == 0 ? cache.overBlack : cache.overWhite;
        glClearColor(static_cast<float>(pass), static_cast<float>(pass), static_cast<float>(pass), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t k = a0; k < a1; ++k)
            drawQueuedPart(*cache.parts[k]);
        for (size_t k = b0; k < b1; ++k)
            drawQueuedPart(*cache.parts[k]);
        pixels.resize(static_cast<size_t>(rect.width) * rect.height * 4);
        glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
}

// Premultiplied RGBA of what was drawn over black and over white, written into rgba (rows of
// stride pixels) at column x, row y. Every channel sees the same 1 - alpha below it; their mean
// difference halves the rounding of one.
void writePremultiplied(const OverlayCache& cache, int width, int height, std::vector<unsigned char>& rgba,
                        int stride, int x, int y)
{
    for (int row = 0; row < height; ++row) {
        const unsigned char* black = cache.overBlack.data() + static_cast<size_t>(row) * width * 4;
        const unsigned char* white = cache.overWhite.data() + static_cast<size_t>(row) * width * 4;
        unsigned char* out = rgba.data() + (static_cast<size_t>(y + row) * stride + x) * 4;
        for (int column = 0; column < width; ++column, black += 4, white += 4, out += 4) {
            int through = (white[0] - black[0]) + (white[1] - black[1]) + (white[2] - black[2]);
            int alpha = 255 - (through + 1) / 3;
            alpha = std::min(255, std::max(0, alpha));
            out[0] = black[0];
            out[1] = black[1];
            out[2] = black[2];
            out[3] = static_cast<unsigned char>(alpha);
        }
    }
}

// Puts width x height RGBA pixels into texture (made, or grown to powers of two, as needed).
// False when the driver cannot hold a texture that large.
bool upload(GLuint& texture, int size[2], int width, int height, const std::vector<unsigned char>& rgba)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int needed[2] = {powerOfTwoAtLeast(width), powerOfTwoAtLeast(height)};
    if (needed[0] > largest || needed[1] > largest)
        return false;
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (needed[0] > size[0] || needed[1] > size[1]) {
        size[0] = std::max(size[0], needed[0]);
        size[1] = std::max(size[1], needed[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size[0], size[1], 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Pictures the overlay group: its static parts over the whole rectangle, and where live parts
// lie, the static parts below them alone, and those above them alone for the picture on top.
void takePicture(OverlayCache& cache, OverlayPicture& picture, const OverlayGroup& group)
{
    size_t live0 = group.end, live1 = group.begin;
    for (size_t k = group.begin; k < group.end; ++k) {
        if (isLive(*cache.parts[k])) {
            live0 = std::min(live0, k);
            live1 = k + 1;
        }
    }
    bool hasLive = live0 < live1;
    if (!hasLive)
        live0 = live1 = group.end;
    picture.version = ++cache.versions;
    picture.keys.clear();
    for (size_t k = group.begin; k < group.end; ++k)
        picture.keys.push_back(keyOf(*cache.parts[k]));
    picture.liveBegin = live0 - group.begin;
    picture.liveEnd = live1 - group.begin;

    // The static parts' rectangle: what lies below and above the live ones.
    OverlayRect below = boundsOf(cache, group.begin, live0);
    OverlayRect above = boundsOf(cache, live1, group.end);
    OverlayRect rect = below;
    if (isEmpty(rect)) {
        rect = above;
    } else if (!isEmpty(above)) {
        int right = std::max(rect.x + rect.width, above.x + above.width);
        int top = std::max(rect.y + rect.height, above.y + above.height);
        rect.x = std::min(rect.x, above.x);
        rect.y = std::min(rect.y, above.y);
        rect.width = right - rect.x;
        rect.height = top - rect.y;
    }
    picture.rect = rect;
    picture.liveRect = hasLive ? intersect(boundsOf(cache, live0, live1), rect) : OverlayRect{};
    picture.pictured = true;
    picture.overPictured = false;
    if (isEmpty(rect))
        return; // nothing of the static layers is on the screen: only the live parts are drawn

    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);

    drawOverBoth(cache, group.begin, live0, live1, group.end, rect);
    cache.rgba.resize(static_cast<size_t>(rect.width) * rect.height * 4);
    writePremultiplied(cache, rect.width, rect.height, cache.rgba, rect.width, 0, 0);
    const OverlayRect& box = picture.liveRect;
    if (!isEmpty(box)) {
        // Inside the live box the picture holds only what lies below the live parts.
        drawOverBoth(cache, group.begin, live0, live0, live0, box);
        writePremultiplied(cache, box.width, box.height, cache.rgba, rect.width, box.x - rect.x,
                           box.y - rect.y);
    }
    bool fits = upload(picture.texture, picture.textureSize, rect.width, rect.height, cache.rgba);
    picture.overPictured = false;
    if (fits && !isEmpty(box) && live1 < group.end) {
        drawOverBoth(cache, live1, group.end, group.end, group.end, box);
        cache.rgba.resize(static_cast<size_t>(box.width) * box.height * 4);
        writePremultiplied(cache, box.width, box.height, cache.rgba, box.width, 0, 0);
        fits = upload(picture.overTexture, picture.overTextureSize, box.width, box.height, cache.rgba);
        picture.overPictured = fits;
    }
    picture.pictured = fits;

    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    ++cache.captures;
}

bool unchanged(const OverlayCache& cache, const OverlayPicture& picture, const OverlayGroup& group)
{
    if (group.end - group.begin != picture.keys.size())
        return false;
    for (size_t k = group.begin; k < group.end; ++k)
        if (!sameKey(keyOf(*cache.parts[k]), picture.keys[k - group.begin]))
            return false;
    return true;
}

// Pictures drawn texel for pixel in window coordinates: premultiplied colour blended onto the
// frame, without the depth test.
void beginPictures(const GLint viewport[4])
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void endPictures()
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Inside glBegin(GL_QUADS): the pixels `region` (inside rect) of the picture whose texture of
// size texels lies over rect.
void pictureQuad(const int size[2], const OverlayRect& rect, const OverlayRect& region)
{
    double s0 = static_cast<double>(region.x - rect.x) / size[0];
    double t0 = static_cast<double>(region.y - rect.y) / size[1];
    double s1 = static_cast<double>(region.x + region.width - rect.x) / size[0];
    double t1 = static_cast<double>(region.y + region.height - rect.y) / size[1];
    double x0 = region.x, y0 = region.y, x1 = region.x + region.width, y1 = region.y + region.height;
    glTexCoord2d(s0, t0);
    glVertex2d(x0, y0);
    glTexCoord2d(s1, t0);
    glVertex2d(x1, y0);
    glTexCoord2d(s1, t1);
    glVertex2d(x1, y1);
    glTexCoord2d(s0, t1);
    glVertex2d(x0, y1);
}

// The pixels `region` of the picture over rect.
void drawPicture(GLuint texture, const int size[2], const OverlayRect& rect, const OverlayRect& region,
                 const GLint viewport[4])
{
    beginPictures(viewport);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    pictureQuad(size, rect, region);
    glEnd();
    endPictures();
}

constexpr int kCell = 16; // pixels: the side of the cells a picture is blended again in

// The pictures that lie in the background, blended again where the scene drew over the
// background inside them: in the cells of each picture that a noted part may touch, and there
// only on the samples that something nearer than the cleared depth covers. At depth 1 with
// GL_GREATER, the background's samples (depth untouched) fail and the leaves' pass. The
// pictures' rectangles are disjoint, so their order does not matter.
void blendPicturesOverScene(OverlayCache& cache)
{
    if (cache.sceneTouched.empty())
        return;
    bool begun = false;
    GLint depthFunction = GL_LEQUAL;
    for (const OverlayGroup& group : cache.groups) {
        const OverlayPicture& picture = cache.pictures[static_cast<size_t>(group.picture)];
        const OverlayRect& rect = picture.rect;
        if (isEmpty(rect))
            continue;
        const int columns = (rect.width + kCell - 1) / kCell, rows = (rect.height + kCell - 1) / kCell;
        cache.cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
        bool any = false;
        for (const OverlayRect& touched : cache.sceneTouched) {
            OverlayRect in = intersect(touched, rect);
            if (isEmpty(in))
                continue;
            int c0 = (in.x - rect.x) / kCell, c1 = (in.x + in.width - 1 - rect.x) / kCell;
            int r0 = (in.y - rect.y) / kCell, r1 = (in.y + in.height - 1 - rect.y) / kCell;
            for (int row = r0; row <= r1; ++row)
                for (int column = c0; column <= c1; ++column)
                    cache.cells[static_cast<size_t>(row) * columns + column] = 1;
            any = true;
        }
        if (!any)
            continue;
        if (!begun) {
            glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
            beginPictures(cache.viewport);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_GREATER);
            glDepthRange(1.0, 1.0);
            begun = true;
        }
        glBindTexture(GL_TEXTURE_2D, picture.texture);
        glBegin(GL_QUADS);
        for (int row = 0; row < rows; ++row) {
            const unsigned char* marks = cache.cells.data() + static_cast<size_t>(row) * columns;
            for (int column = 0; column < columns;) {
                if (!marks[column]) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < columns && marks[end])
                    ++end;
                OverlayRect run{rect.x + column * kCell, rect.y + row * kCell, (end - column) * kCell, kCell};
                pictureQuad(picture.textureSize, rect, intersect(run, rect));
                column = end;
            }
        }
        glEnd();
    }
    if (!begun)
        return;
    glDepthRange(0.0, 1.0);
    glDepthFunc(static_cast<GLenum>(depthFunction));
    endPictures();
}

// Notes where a part of the scene is drawn, when that may be inside a picture in the background.
void noteScenePart(const MeshPart& part)
{
    OverlayCache* cache = appState.overlayCache;
    if (!cache || !cache->inBackground)
        return;
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
    bool everywhere = false;
    // A leaf's model has some eighty vertices; the corners of its box bound it as well.
    if (part.boxTold) {
        for (int corner = 0; corner < 8 && !everywhere; ++corner) {
            const double xyz[3] = {(corner & 1) ? part.boxHigh[0] : part.boxLow[0],
                                   (corner & 2) ? part.boxHigh[1] : part.boxLow[1],
                                   (corner & 4) ? part.boxHigh[2] : part.boxLow[2]};
            extendBoundsTo(xyz, modelview, cache->projection, cache->viewport, low, high, everywhere);
        }
    } else {
        extendBounds(part, modelview, cache->projection, cache->viewport, low, high, everywhere);
    }
    OverlayRect touched = pixelsOf(cache->viewport, low, high, everywhere);
    for (const OverlayRect& baked : cache->bakedRects) {
        if (!isEmpty(intersect(touched, baked))) {
            cache->sceneTouched.push_back(touched);
            return;
        }
    }
}

// What a picture in the copy was blended from, per overlay group after the copy's number: the
// picture, its version (which stands for all it shows) and its rectangle.
constexpr size_t kBakedFields = 6;

OverlayRect bakedRect(const std::vector<uint32_t>& from, size_t group)
{
    const uint32_t* field = from.data() + 1 + group * kBakedFields + 2;
    return OverlayRect{static_cast<int>(field[0]), static_cast<int>(field[1]), static_cast<int>(field[2]),
                       static_cast<int>(field[3])};
}

// Whether the group's picture in the copy is still the one it was blended from.
bool sameBaked(const std::vector<uint32_t>& from, const std::vector<uint32_t>& was, size_t group)
{
    auto first = from.begin() + static_cast<std::ptrdiff_t>(1 + group * kBakedFields);
    return std::equal(first, first + kBakedFields,
                      was.begin() + static_cast<std::ptrdiff_t>(1 + group * kBakedFields));
}

// Blends the pictures into the background's `overlaid` copy: the plain copy over every place
// that held or will hold a picture that changed, each such picture over its place, then those
// places copied. Inside a live box the picture holds the layers below the live parts, which are
// drawn over it every frame. When the copy and the overlays are the ones it was blended for,
// only the pictures that changed are blended again: the places of the others are untouched
// (pictures never share a pixel, in this frame or in the last). In the back buffer, before the
// scene covers it. Every sample of a pixel holds the same colour, so the copy is exact.
void blendPicturesIntoCopy(OverlayCache& cache, BackgroundCache& background,
                           const std::vector<uint32_t>& from)
{
    const std::vector<uint32_t>& was = cache.bakedFrom;
    bool sameCopy = !was.empty() && was[0] == background.copies;
    bool onlyChanged = sameCopy && was.size() == from.size();
    for (size_t g = 0; onlyChanged && g < cache.groups.size(); ++g)
        onlyChanged = was[1 + g * kBakedFields] == from[1 + g * kBakedFields];
    std::vector<OverlayRect>& places = cache.bakePlaces;
    places.clear();
    if (!onlyChanged) {
        if (sameCopy) // a new copy is plain everywhere
            places = cache.bakedRects;
        for (size_t g = 0; g < cache.groups.size(); ++g)
            places.push_back(bakedRect(from, g));
    } else {
        for (size_t g = 0; g < cache.groups.size(); ++g) {
            if (sameBaked(from, was, g))
                continue;
            OverlayRect before = bakedRect(was, g), now = bakedRect(from, g);
            places.push_back(now);
            if (before.x != now.x || before.y != now.y || before.width != now.width ||
                before.height != now.height)
                places.push_back(before);
        }
    }
    places.erase(
        std::remove_if(places.begin(), places.end(), [](const OverlayRect& r) { return isEmpty(r); }),
        places.end());
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    for (const OverlayRect& place : places)
        drawBackgroundCopy(background, background.texture, place.x, place.y, place.width, place.height);
    for (size_t g = 0; g < cache.groups.size(); ++g) {
        const OverlayPicture& picture = cache.pictures[static_cast<size_t>(cache.groups[g].picture)];
        if (isEmpty(picture.rect))
            continue;
        if (onlyChanged && sameBaked(from, was, g))
            continue;
        drawPicture(picture.texture, picture.textureSize, picture.rect, picture.rect, cache.viewport);
        glDisable(GL_DEPTH_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, background.overlaid);
    for (const OverlayRect& place : places)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, place.x, place.y, place.x, place.y, place.width, place.height);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    cache.bakedRects.clear();
    for (size_t g = 0; g < cache.groups.size(); ++g) {
        OverlayRect rect = bakedRect(from, g);
        if (!isEmpty(rect))
            cache.bakedRects.push_back(rect);
    }
    ++cache.bakes;
    // What the frames note and mark inside the pictures, held ready: a steady frame allocates
    // nothing.
    size_t cells = 0;
    for (const OverlayRect& rect : cache.bakedRects)
        cells = std::max(cells, static_cast<size_t>((rect.width + kCell - 1) / kCell) *
                                    static_cast<size_t>((rect.height + kCell - 1) / kCell));
    cache.cells.reserve(cells);
    cache.sceneTouched.reserve(256);
}

// Whether this frame's pictures can lie in the background's copy: the copy is of this view,
// every overlay is pictured, and no two pictures share a pixel. Brings the copy up to date.
bool putPicturesInBackground(OverlayCache& cache)
{
    BackgroundCache& background = appState.backgroundCache;
    const GLint* view = cache.viewport;
    if (!cache.blendIntoBackground || !appState.backgroundCoversView || !appState.display ||
        (appState.sceneRoot && appState.sceneRoot->killRequested) || !background.overlaid ||
        background.width <= 0 || view[0] != 0 || view[1] != 0 || view[2] != background.width ||
        view[3] != background.height || appState.display->width != background.width ||
        appState.display->height != background.height)
        return false;
    std::vector<uint32_t>& from = cache.blendFrom;
    from.clear();
    from.push_back(background.copies);
    for (size_t g = 0; g < cache.groups.size(); ++g) {
        const OverlayGroup& group = cache.groups[g];
        if (group.picture < 0 || !cache.pictures[static_cast<size_t>(group.picture)].pictured)
            return false;
        const OverlayPicture& picture = cache.pictures[static_cast<size_t>(group.picture)];
        for (size_t h = 0; h < g; ++h)
            if (!isEmpty(intersect(picture.rect,
                                   cache.pictures[static_cast<size_t>(cache.groups[h].picture)].rect)))
                return false;
        const OverlayRect& rect = picture.rect;
        for (int value :
             {group.picture, static_cast<int>(picture.version), rect.x, rect.y, rect.width, rect.height})
            from.push_back(static_cast<uint32_t>(value));
    }
    if (from != cache.bakedFrom) {
        blendPicturesIntoCopy(cache, background, from);
        cache.bakedFrom = from;
    }
    return true;
}

} // namespace

OverlayCache::~OverlayCache()
{
    if (appState.overlayCache == this)
        appState.overlayCache = nullptr;
}

void prepareOverlay(OverlayCache& cache, SceneNode& root, bool onScreen)
{
    cache.inBackground = false;
    cache.sceneTouched.clear();
    appState.backgroundCache.drawOverlaid = false;
    std::vector<MeshPart*>& queue = sceneState.transparentQueue;
    size_t first = queue.size();
    sceneState.deferOpaqueParts = true;
    drawNode(root);
    sceneState.deferOpaqueParts = false;
    cache.parts.assign(queue.begin() + static_cast<std::ptrdiff_t>(first), queue.end());
    queue.resize(first);

    // The groups: the root's own parts as layers, each overlay's, and anything left as layers.
    cache.groups.clear();
    for (OverlayPicture& picture : cache.pictures)
        picture.used = false;
    size_t i = 0;
    size_t owned = std::min(root.meshParts.size(), static_cast<size_t>(std::max(root.meshCount, 0)));
    for (size_t p = 0; p < owned; ++p)
        if (i < cache.parts.size() && cache.parts[i] == root.meshParts[p])
            ++i;
    if (i > 0)
        cache.groups.push_back(OverlayGroup{0, i, -1});
    for (const SceneNode* child : root.children) {
        size_t begin = i;
        matchSubtree(*child, cache.parts, i);
        if (i == begin)
            continue;
        int picture = pictureFor(cache, root, child);
        cache.pictures[static_cast<size_t>(picture)].used = true;
        cache.groups.push_back(OverlayGroup{begin, i, picture});
    }
    if (i < cache.parts.size())
        cache.groups.push_back(OverlayGroup{i, cache.parts.size(), -1});

    // The first frame is drawn as layers: the driver prepares what capturing and drawing the
    // pictures needs while the second is drawn, and the first frame reaches the screen as soon
    // as it did before.
    bool firstFrame = cache.frames++ == 0;
    if (!onScreen || firstFrame) {
        for (OverlayGroup& group : cache.groups)
            group.picture = -1;
        return;
    }
    // A new window shape or projection makes every picture stale.
    GLint viewport[4];
    double projection[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    if (std::memcmp(viewport, cache.viewport, sizeof viewport) != 0 ||
        std::memcmp(projection, cache.projection, sizeof projection) != 0) {
        std::memcpy(cache.viewport, viewport, sizeof viewport);
        std::memcpy(cache.projection, projection, sizeof projection);
        for (OverlayPicture& picture : cache.pictures)
            picture.keys.clear();
        for (OverlayPicture& picture : cache.previous)
            picture.keys.clear();
    }
    for (const OverlayGroup& group : cache.groups) {
        if (group.picture < 0)
            continue;
        OverlayPicture& picture = cache.pictures[static_cast<size_t>(group.picture)];
        if (unchanged(cache, picture, group))
            continue;
        // The picture before becomes the current one when it shows these parts; else it is
        // taken again over it, and the current one is kept as the picture before.
        swapContent(picture, cache.previous[static_cast<size_t>(group.picture)]);
        if (!unchanged(cache, picture, group))
            takePicture(cache, picture, group);
    }
    if (putPicturesInBackground(cache)) {
        cache.inBackground = true;
        appState.backgroundCache.drawOverlaid = true;
        sceneState.partDrawn = noteScenePart;
    }
}

void finishSceneUnderOverlay(OverlayCache& cache)
{
    sceneState.partDrawn = nullptr;
    BackgroundCache& background = appState.backgroundCache;
    background.drawOverlaid = false;
    if (!cache.inBackground || sceneState.transparentQueue.empty())
        return;
    // A transparent part writes no depth: over a picture in the background it could not be told
    // from the background. The plain background goes back on the samples the scene left alone
    // (depth still cleared), and the pictures are blended whole.
    GLint depthFunction = GL_LEQUAL;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_EQUAL);
    glDepthRange(1.0, 1.0);
    for (const OverlayRect& rect : cache.bakedRects)
        drawBackgroundCopy(background, background.texture, rect.x, rect.y, rect.width, rect.height);
    glDepthRange(0.0, 1.0);
    glDepthFunc(static_cast<GLenum>(depthFunction));
    glDepthMask(GL_TRUE);
    cache.inBackground = false;
}

void drawOverlay(OverlayCache& cache)
{
    glDepthMask(GL_FALSE);
    if (cache.inBackground)
        blendPicturesOverScene(cache);
    for (const OverlayGroup& group : cache.groups) {
        const OverlayPicture* picture =
            group.picture < 0 ? nullptr : &cache.pictures[static_cast<size_t>(group.picture)];
        if (!picture || !picture->pictured) {
            for (size_t k = group.begin; k < group.end; ++k)
                drawQueuedPart(*cache.parts[k]);
            continue;
        }
        if (!cache.inBackground && !isEmpty(picture->rect))
            drawPicture(picture->texture, picture->textureSize, picture->rect, picture->rect, cache.viewport);
        for (size_t k = group.begin + picture->liveBegin; k < group.begin + picture->liveEnd; ++k)
            drawQueuedPart(*cache.parts[k]);
        if (picture->overPictured)
            drawPicture(picture->overTexture, picture->overTextureSize, picture->liveRect, picture->liveRect,
                        cache.viewport);
    }
    glDepthMask(GL_TRUE);
    cache.parts.clear();
    cache.groups.clear();
}

void releaseOverlayCache(OverlayCache& cache)
{
    for (std::vector<OverlayPicture>* pictures : {&cache.pictures, &cache.previous}) {
        for (OverlayPicture& picture : *pictures) {
            if (picture.texture != 0)
                glDeleteTextures(1, &picture.texture);
            if (picture.overTexture != 0)
                glDeleteTextures(1, &picture.overTexture);
        }
    }
    cache.pictures.clear();
    cache.previous.clear();
    cache.parts.clear();
    cache.groups.clear();
}
