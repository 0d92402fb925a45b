// The part of SDL_image that the saver uses, for Windows, where SDL_image is not built:
// IMG_Load_RW decodes a picture from an SDL stream through stb_image
// (src/platform/win32/image_decoder_win32.cpp). Like SDL_image it recognises a picture by its
// signature (PNG, JPEG, BMP, GIF, PNM) and leaves anything else undecoded.
#pragma once

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

// A new 32-bit surface whose bytes are R, G, B, A in memory (alpha 255 where the picture has
// none); null when the stream holds no picture it knows. With freesrc the stream is closed.
SDL_Surface* IMG_Load_RW(SDL_RWops* src, int freesrc);
#define IMG_GetError SDL_GetError

#ifdef __cplusplus
}
#endif
