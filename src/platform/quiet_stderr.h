// Libraries that print on standard error of their own accord (libpng inside SDL_image reports
// every damaged picture there, with no way to hand it a handler) are silenced around the call
// that makes them talk: standard error points at the null device in between.
#pragma once

// Standard error goes nowhere until restoreStandardError; returns what restoring needs
// (-1 when it could not be silenced, which restoring accepts).
int silenceStandardError();
void restoreStandardError(int saved);
