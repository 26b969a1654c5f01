/*
 * Defines the two globals set at startup: palette display and clipboard format.
 */
#include "gif/gif_defaults.h"

#include "platform/screen.h"

bool PaletteDisplay = ScreenBitsPerPixel() <= 8;

TClipboardFormat GIFClipboardFormat = 0;
