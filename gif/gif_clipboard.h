// The whole GIF file on the clipboard, under the "GIF Image" format (image/gif).
#pragma once

class TGIFImage;

// Offers Image's file on the clipboard (in the open session, if any), written only when a client
// asks for it: from a copy of the image as it is now, which the clipboard keeps, so that closing
// or changing Image afterwards does not change what is pasted. False when the clipboard refuses
// it (no GUI application, or another thread).
bool OfferGIFFile(const TGIFImage& Image);
