// Dynamic texture names on arbitrary text: a name the grammar accepts has a size the
// generators can serve.
#include "dyntex/dynamic_texture.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    DynamicTextureSpec spec = parseDynamicTextureName(name);
    if (spec.valid && (spec.width < 1 || spec.height < 2 ||
                       static_cast<int64_t>(spec.width) * spec.height > 4096LL * 4096LL))
        std::abort();
    return 0;
}
