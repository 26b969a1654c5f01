// Copies through a mask, and the check of the graphics objects made while drawing.
#pragma once

#include <cerrno>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/progress.h"

class TBitmap;
class TCanvas;

// Copies SourceRect of Source stretched onto DestRect of Dest through Mask (1 bit per pixel, the
// size of Source): where the mask bit is 1 the destination pixel stays, where it is 0 the source
// pixel is taken.
void MaskedStretchCopy(TCanvas& Dest, const TRect& DestRect, const TBitmap& Source,
                       const TRect& SourceRect, const TBitmap& Mask);

// Handle when it is set; otherwise raises EOutOfResources with the system's text for the last
// error, or "Out of system resources" when there is none.
template <typename T> T CheckSystemHandle(T Handle) {
    if (Handle)
        return Handle;
    const int code = errno;
    throw EOutOfResources(code != 0 ? std::strerror(code) : "Out of system resources");
}
