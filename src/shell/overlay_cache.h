// The overlay drawn from what was drawn before. Each overlay (each child of overlayRoot: the
// calendar, the clock, the frame-rate read-out) changes at most once a second, yet drawn as its
// layered, blended quads it costs every frame. So its layers are kept as one picture: when the
// parts it draws differ from those it was last pictured from (another part, matrix or texture:
// a digit, the colon, a hand's step, a new read-out or day, a resize), they are drawn into the
// back buffer inside their scissor rectangle over black and over white and read back, giving a
// premultiplied RGBA texture: colour = over black, alpha = 1 - (over white - over black).
// Blending is linear in what lies below, so that one quad drawn with (ONE, ONE_MINUS_SRC_ALPHA)
// gives what the layers give over any background, up to 8-bit rounding. This happens before the
// scene is drawn in that frame, so it never shows. Parts with a generated texture (the Fire in
// the ring under today's date) change every frame: they stay live, drawn between the picture of
// the layers below them and a picture of the layers above them inside their own box.
//
// Most of the time nothing but the background lies under an overlay, and the background is the
// same in every frame (background_cache.h). So the pictures are also blended into a copy of the
// background once, when they change, and the frame's background is drawn from that copy: the
// overlay then shows without being drawn. Only where the scene draws over the background inside
// an overlay (a leaf passing under the clock) is the picture blended again, on those samples
// alone: the scene's parts are noted as they are drawn, the cells of the picture they may touch
// are drawn, and the depth test passes only where something nearer than the cleared depth was
// drawn (the background writes no depth). Frames whose scene has transparent parts, which
// write no depth, put the plain background back under the overlays first and blend them whole.
#pragma once

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MeshPart;
struct SceneNode;

// What decides how a queued part looks: its model's data and texture, where and how it is drawn.
struct OverlayPartKey {
    // The model's data (a digit drawn anew by another node looks the same), never followed.
    const unsigned char* material = nullptr;
    const unsigned char* vertices = nullptr;
    const unsigned char* normals = nullptr;
    const unsigned char* texCoords = nullptr;
    GLuint texture = 0;
    int32_t triangleCount = 0;
    uint32_t state = 0; // the recorded depth test, normalize, lighting and lights, one bit each
    double modelview[16] = {};
};

// A window-pixel rectangle; empty when width or height is 0.
struct OverlayRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One overlay's picture.
struct OverlayPicture {
    const SceneNode* node = nullptr;   // borrowed: the overlay pictured (compared, never followed)
    bool used = false;                 // an overlay drew with it this frame
    bool pictured = false;             // false: drawn as layers (nothing captured yet, or too large)
    bool overPictured = false;         // overTexture holds layers above the live parts
    std::vector<OverlayPartKey> keys;  // the parts it was pictured from, in drawing order
    size_t liveBegin = 0, liveEnd = 0; // of those, the span drawn live (equal: none)
    OverlayRect rect;                  // the static layers' picture
    OverlayRect liveRect;              // inside rect: around the live parts (empty: none)
    GLuint texture = 0;                // owned: the layers (around the live box: those below it)
    GLuint overTexture = 0;            // owned: inside liveRect, the layers above the live parts
    int textureSize[2] = {0, 0};       // pixels allocated, powers of two
    int overTextureSize[2] = {0, 0};
    uint32_t version = 0; // which picture this is: no other picture taken has its number
};

// The overlay parts of one frame that belong together: one overlay, or (picture -1) parts
// drawn as layers (the root's own).
struct OverlayGroup {
    size_t begin = 0, end = 0; // in OverlayCache::parts
    int picture = -1;          // in OverlayCache::pictures
};

struct OverlayCache {
    std::vector<MeshPart*> parts; // not owned: this frame's overlay parts, in drawing order
    std::vector<OverlayGroup> groups;
    std::vector<OverlayPicture> pictures;
    // By the same index, the picture each overlay showed before its current one: a clock's colon
    // shows and hides every second, and its two pictures are each taken once.
    std::vector<OverlayPicture> previous;
    std::vector<unsigned char> overBlack, overWhite, rgba; // capture buffers, kept for reuse
    GLint viewport[4] = {0, 0, 0, 0};                      // what the pictures were taken for
    double projection[16] = {};
    uint32_t captures = 0; // pictures taken since the cache was made (each over black and white)
    uint32_t versions = 0; // numbers given to pictures
    uint32_t frames = 0;   // frames prepared; the first is drawn as layers
    // The pictures in the background's copy (appState.backgroundCache.overlaid).
    bool blendIntoBackground = true;       // false: never (the tests' plain way to compare with)
    bool inBackground = false;             // this frame's background shows the pictures
    std::vector<OverlayRect> bakedRects;   // where the copy differs from the plain one
    std::vector<uint32_t> bakedFrom;       // what they were blended from: copy, pictures, places
    std::vector<uint32_t> blendFrom;       // the same for this frame (reused)
    std::vector<OverlayRect> bakePlaces;   // where the copy is blended again (reused)
    std::vector<OverlayRect> sceneTouched; // where the scene drew this frame, window pixels
    std::vector<unsigned char> cells;      // of one picture: touched by the scene (reused)
    uint32_t bakes = 0;                    // times the pictures were blended into the copy
    OverlayCache() = default;
    ~OverlayCache(); // forgets itself in appState; the textures go with the GL context
    OverlayCache(const OverlayCache&) = delete;
    OverlayCache& operator=(const OverlayCache&) = delete;
};

// The overlay's part of a frame before the scene: drawNode on root (animations run, nodes come
// and go) with every part queued instead of drawn, the parts taken out of the transparent queue
// and grouped by overlay, and a new picture taken of each overlay whose parts changed. Leaves
// the colour buffer undefined inside the pictures' rectangles: the scene's frame is drawn over
// it. In the first frame, and with onScreen false (the window is gone), nothing is read back and
// the overlay is drawn as layers.
void prepareOverlay(OverlayCache& cache, SceneNode& root, bool onScreen);
// After the scene's traversal, before drawTransparent: stops noting the scene's parts, and when
// transparent parts are queued while the pictures are in the background, puts the plain
// background back under them (the pictures are then blended whole).
void finishSceneUnderOverlay(OverlayCache& cache);
// The overlay over the finished scene (after drawTransparent): each picture (where it is in the
// background, only over what the scene drew inside it), its live parts, the picture above them;
// the rest as layers.
void drawOverlay(OverlayCache& cache);
// Deletes the textures; the GL context must still be current.
void releaseOverlayCache(OverlayCache& cache);
