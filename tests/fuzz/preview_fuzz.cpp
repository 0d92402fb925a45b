// The preview painting on arbitrary picture bytes: whatever the file holds, every paint call
// lands inside the 152 x 112 pane, no pixel is painted twice, and a picture that does not
// decode paints the whole pane.
#include "shell/preview.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kPaneHeight = 112;

struct Pane {
    std::vector<unsigned char> painted = std::vector<unsigned char>(kPreviewPictureWidth * kPaneHeight, 0);
};

void recordPixel(void* target, int x, int y, uint32_t colour)
{
    if (x < 0 || y < 0 || x >= kPreviewPictureWidth || y >= kPaneHeight || (colour >> 24) != 0)
        std::abort();
    unsigned char& seen =
        static_cast<Pane*>(target)->painted[static_cast<size_t>(y * kPreviewPictureWidth + x)];
    if (seen)
        std::abort();
    seen = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Pane pane;
    paintPreviewPaneFromBytes(kPreviewPictureWidth, kPaneHeight, data, size, recordPixel, &pane);
    // Painted pixels always form a rectangle from the top-left corner.
    int width = 0;
    while (width < kPreviewPictureWidth && pane.painted[static_cast<size_t>(width)])
        ++width;
    int height = 0;
    while (height < kPaneHeight && pane.painted[static_cast<size_t>(height * kPreviewPictureWidth)])
        ++height;
    for (int y = 0; y < kPaneHeight; ++y)
        for (int x = 0; x < kPreviewPictureWidth; ++x)
            if (pane.painted[static_cast<size_t>(y * kPreviewPictureWidth + x)] != (x < width && y < height))
                std::abort();
    return 0;
}
