// The preview mode: a child window over the host's pane, painted pixel by pixel with the
// picture "preview.ppk" (a 24-bit BMP) when the pane is exactly 152 pixels wide, black
// otherwise. SDL's video subsystem is never started in this mode.
#pragma once

// Returns the exit status: 0 when the child window is destroyed, 1 without a usable handle.
int runPreview(long long handle, bool handleRead);
