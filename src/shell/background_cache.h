// The background drawn from a copy of itself. The background is the same picture in every frame
// (a fixed model at a fixed place, drawn right after the clear) and the frame's largest fill:
// its 2048 x 1024 picture, minified with linear filtering, costs four scattered texel reads for
// every pixel of the view. Once a view has been drawn the usual way twice, the view's pixels as
// they stand after the background are copied into a texture of the view's size
// (glCopyTexSubImage2D), and later frames draw that texture instead, one texel per pixel with
// nearest filtering: the same bytes at a fraction of the cost. A view of another size is drawn
// the usual way and copied anew. Only a background that covers the view is copied: then every
// sample of a pixel holds the same colour, with or without multisampling.
//
// A second copy, `overlaid`, holds the same pixels with the overlay's pictures blended into
// them (overlay_cache.h): where no leaf lies over an overlay, a frame drawn from it needs no
// overlay drawn at all.
#pragma once

#include <GL/gl.h>
#include <cstdint>

struct BackgroundCache {
    GLuint texture = 0;        // owned by the display's GL context; 0: none yet
    GLuint overlaid = 0;       // owned: the copy with the overlay's pictures in it (overlay_cache.cpp)
    int width = 0;             // the view the copy holds, pixels; 0: no copy
    int height = 0;            //
    int textureWidth = 0;      // the textures' own size, pixels (powers of two where the driver asks)
    int textureHeight = 0;     //
    int drawnWidth = 0;        // the view last drawn the usual way, pixels
    int drawnHeight = 0;       //
    uint32_t copies = 0;       // views copied so far: a new one makes `overlaid` plain again
    bool drawOverlaid = false; // this frame's background is drawn from `overlaid`
};

// Hook of the background node (value unused). Before its meshes: draws the copy when there is one
// for the view (and the node's meshes are skipped); after them: copies the view when the same
// view was drawn the usual way in the frame before. Needs appState.display.
void backgroundCacheHook(int stage, int value);
// Draws texture (the plain copy or `overlaid`) texel for pixel over the view's pixels x, y,
// width x height (an empty region: the whole view), with the current depth state and range.
void drawBackgroundCopy(const BackgroundCache& cache, GLuint texture, int x, int y, int width, int height);
// Deletes the copies' textures (the display's context must still be current) and forgets them.
void releaseBackgroundCache(BackgroundCache& cache);
