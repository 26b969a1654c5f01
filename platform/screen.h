// What the platform knows about the screen.
#pragma once

// Bits per pixel of the primary screen; 24 when there is no screen (no GUI application, or a
// platform without screens).
int ScreenBitsPerPixel();
