// Small picture files of every kind, made here byte by byte or with an independent encoder, each
// showing a known red rectangle (or red pixels) on white or transparent ground.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// 100 x 80 pixels (a frame of 2646 x 2117 hundredths of a millimetre at 96 pixels per inch), a
// red rectangle from (10, 10) to (60, 50) with a black pen, and the description texts
// "Pelo tests" and "A red box".
TBytes MakeEnhancedMetafile();
// The same picture as a metafile: with a placeable header (100 x 80 units at 96 per inch), or
// without one.
TBytes MakeMetafile(bool Placeable);
// The enhanced metafile's frame and texts with one line of Text at (10, 40) instead of the box.
TBytes MakeEnhancedMetafileWithText(const std::u16string& Text);
// An enhanced metafile of Size x Size pixels holding one polygon of Vertices random vertices
// within it.
TBytes MakeEnhancedMetafileWithPolygon(int Size, int Vertices, uint32_t Seed);
// A placeable metafile of 100 x 80 units holding one line of Text at (10, 40) in a 20-unit font.
TBytes MakeMetafileWithText(const std::string& Text);
// Width x Height, red left half and blue right half (grey levels 76 and 29 when Grey), written by
// libjpeg's encoder at the best quality.
TBytes MakeJpeg(int Width, int Height, bool Grey);
// A 16 x 16 icon: the left half red and opaque, the right half transparent; written by Qt.
TBytes MakeIcon();
// A 16 x 16 JPEG whose frame header was changed to declare Width x Height.
TBytes MakeJpegHeaderOnly(int Width, int Height);
// A flat grey colour JPEG (4:2:0) of Width x Height, both multiples of 16, written byte by byte:
// every block codes its DC difference 0 in one bit (and, baseline, its end of block in one
// more). Progressive, it holds the DC scan only. 8192 x 8192 pixels take a few hundred KB.
TBytes MakeFlatJpeg(int Width, int Height, bool Progressive);

void WriteFile(const std::string& Path, const TBytes& Bytes);
