// Placeholder until the dynamic textures land.
#include "dyntex/dynamic_texture.h"

void updateAll(DynamicTextureManager&, uint32_t) {}
