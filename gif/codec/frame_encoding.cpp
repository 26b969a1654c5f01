/*
 * Chooses the run-length or LZW encoder by Kind and runs it once on the frame's pixels; each call
 * builds a fresh encoder, so no encoder state carries over between frames.
 */
#include "gif/codec/frame_encoding.h"

#include "gif/codec/lzw_encoder.h"
#include "gif/codec/rle_encoder.h"

void EncodeFramePixels(TStream& Stream, TGIFCompression Kind, int BitsPerPixel, int TableSize,
                       const uint8_t* Pixels, bool Interlaced, int Height, int Width) {
    if (Kind == TGIFCompression::RLE) {
        TRLEEncoder encoder;
        encoder.Encode(Stream, BitsPerPixel, TableSize, Pixels, Interlaced, Height, Width);
    } else {
        TLZWEncoder encoder;
        encoder.Encode(Stream, BitsPerPixel, TableSize, Pixels, Interlaced, Height, Width);
    }
}
