// TBitmapFile: the bitmap picture kind as the registry loads it from "bmp" files. It is a TBitmap
// in every way but one: a file too short for its headers fails with EInvalidGraphic, as every
// other undecodable picture file does, instead of the stream's read error.
#pragma once

#include "platform/bitmap.h"

class TBitmapFile : public TBitmap {
public:
    void LoadFromStream(TStream& Stream) override;
};
