// Windows preview pane: filled in with the preview mode.
#include "platform/platform.h"

bool previewHostClientSize(intptr_t, int&, int&) { return false; }
int runPreviewWindow(intptr_t, int, int, PreviewPaintFn) { return 1; }
void setPreviewPixel(void*, int, int, uint32_t) {}
