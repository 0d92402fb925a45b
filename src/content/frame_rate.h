// The frame-rate read-out: counts frames and every 5000 ms puts up the mean rate of the
// window in up to three digits that remove themselves after 5000 ms.
#pragma once

void updateFrameRate(int value);
