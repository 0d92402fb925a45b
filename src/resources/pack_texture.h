// The texture side of a pack: picture entries become GL textures on first demand, shared by
// every user of the entry and counted, so the last release deletes the texture. The counts
// and texture names live in the PackFile's per-entry arrays.
#pragma once

#include "resources/pack_file.h"

#include <GL/gl.h>
#include <string>

// The entry's texture, decoded and uploaded on first demand (any picture SDL_image reads,
// converted to RGBA); adds one reference, also when decoding fails (then 0). 0 and no count
// when no entry has the name.
GLuint acquireEntryTexture(PackFile& pack, const std::string& name);
// Starts decoding the entry's picture on a thread of its own, so that the work overlaps what the
// caller does next (opening the display); the entry's first acquireEntryTexture waits for it and
// only uploads. Needs no GL context. The thread decodes only a plain PNG (checkPlainPng), as
// libpng could not be silenced there; anything else is decoded when it is first asked for, as
// always. A second call while one is pending, or a name no entry has, does nothing. Any
// acquireEntryTexture of the pack, and closing it, wait for a pending decode first.
void decodeEntryPictureAhead(PackFile& pack, const std::string& name);
// Drops one reference from every entry holding texture; deletes it where the count reaches 0.
// Texture 0 (what a missing or undecodable picture gave) gives back one reference of the first
// entry without a texture that has one; counts never go below 0 and nothing is deleted.
void releaseEntryTexture(PackFile& pack, GLuint texture);
